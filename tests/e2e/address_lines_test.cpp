// The IPv4 address lines under each link line, read off addresses the kernel really holds.
// The links stay down so that no connected route joins the route section.
#include "report_case.hpp"

#include <gtest/gtest.h>

namespace {

// Adds nothing to its base; it exists so that the test body and the table of cases below share a
// suite name of their own. TEST_P and the instantiation both refer to this class, so renaming it
// means changing all three places.
class AddressLines : public SandboxTestWithParam<ReportCase> {};

// Runs once for each entry of addressCases, with GetParam returning the current one. An entry
// pairs the shell commands that build the links and addresses with the complete report expected
// from them, from the lo line to the blank line after the route heading. A change to the link line
// or the heading therefore shows up here as well, not just a change to the address lines.
TEST_P(AddressLines, PrintsTheKernelsIPv4AddressesOfEachLink) {
    // The body holds no logic that depends on the case, so what sets one scenario apart, including
    // its environment and whether it asks for a pty, has to be stated in the table.
    expectReport(GetParam());
}

const ReportCase addressCases[] = {
    {.name = "SeveralAddressesInKernelOrder",
     .run =
         {// A second address in a subnet already held goes to the end of the kernel's list; a new
          // primary goes after the last primary, so the order differs from the order of adding.
          .setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                   "ip addr add 10.1.0.1/24 dev br0\n"
                   "ip addr add 10.1.0.2/24 dev br0\n"
                   "ip addr add 10.2.0.1/16 dev br0\n",
          .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "   10.1.0.1/24\n"
                    "   10.2.0.1/16\n"
                    "   10.1.0.2/24\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "EachAddressUnderItsOwnLink",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip link add br1 address 02:00:00:00:00:02 type bridge\n"
                      "ip addr add 10.2.0.1/24 dev br1\n"
                      "ip addr add 10.1.0.1/24 dev br0\n"
                      "ip addr add 10.2.0.2/24 dev br1\n",
             .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "   10.1.0.1/24\n"
                    "\n"
                    "br1  02:00:00:00:00:02 1500 DOWN\n"
                    "   10.2.0.1/24\n"
                    "   10.2.0.2/24\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "LabelledAddressPrintsLikeAnUnlabelledOne",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.1.0.1/24 dev br0 label br0:1\n"
                      "ip addr add 10.2.0.1/24 dev br0\n",
             .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "   10.1.0.1/24\n"
                    "   10.2.0.1/24\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    // The kernel takes a peer address on any link: IFA_LOCAL is this side, IFA_ADDRESS the peer.
    {.name = "PointToPointShowsTheLocalSide",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.0.0.1 peer 10.0.0.2/32 dev br0\n",
             .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "   10.0.0.1/32\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "PointToPointIgnoresThePeersPrefixLength",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.0.0.5 peer 10.0.0.6/30 dev br0\n",
             .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "   10.0.0.5/32\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "HostPartIsKept",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.1.2.3/8 dev br0\n",
             .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "   10.1.2.3/8\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "IPv6AddressesAreNeverListed",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip link add br1 address 02:00:00:00:00:02 type bridge\n"
                      "ip -6 addr add 2001:db8::1/64 dev br0 nodad\n"
                      "ip -6 addr add 2001:db8:2::1/64 dev br1 nodad\n"
                      "ip addr add 10.2.0.1/24 dev br1\n",
             .env = plainEnv},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:01 1500 DOWN\n"
                    "\n"
                    "br1  02:00:00:00:00:02 1500 DOWN\n"
                    "   10.2.0.1/24\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "Basic16WhenForcedThroughAPipe",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.1.0.1/24 dev br0\n"
                      "ip addr add 10.1.2.3/8 dev br0\n",
             .env = basic16Env},
     .expectedOut = "\x1b[1;94mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[91mDOWN\x1b[0m\n"
                    "\n"
                    "\x1b[1;94mbr0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m "
                    "\x1b[91mDOWN\x1b[0m\n"
                    "   \x1b[91m10.1.0.1/24\x1b[0m\n"
                    "   \x1b[91m10.1.2.3/8\x1b[0m\n"
                    "\n"
                    "\x1b[1;94mRoutes in main namespace:\x1b[0m\n"
                    "\n"},
    {.name = "Indexed256OnA256ColourTerminal",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.1.0.1/24 dev br0\n"
                      "ip addr add 10.1.2.3/8 dev br0\n",
             .env = indexed256Env,
             .pty = true},
     .expectedOut = "\x1b[1;38;5;63mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m "
                    "\x1b[38;5;196mDOWN\x1b[0m\n"
                    "\n"
                    "\x1b[1;38;5;63mbr0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m "
                    "\x1b[38;5;196mDOWN\x1b[0m\n"
                    "   \x1b[38;5;203m10.1.0.1/24\x1b[0m\n"
                    "   \x1b[38;5;203m10.1.2.3/8\x1b[0m\n"
                    "\n"
                    "\x1b[1;38;5;63mRoutes in main namespace:\x1b[0m\n"
                    "\n"},
};

// Binds the table to the suite under the prefix Kernel; a new scenario needs just another array
// entry. reportCaseName supplies the last part of the test's name, and GoogleTest requires those
// parts to be unique within the suite and made of letters, digits and underscores. ValuesIn takes
// its values from the array, so the array has to be defined above this line.
INSTANTIATE_TEST_SUITE_P(Kernel, AddressLines, testing::ValuesIn(addressCases), reportCaseName);

} // namespace
