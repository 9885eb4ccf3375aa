// The main table's IPv4 routes, read off routes the kernel really holds. Every line is
// "  DST VIA DEV" with the spaces kept when VIA or DEV is empty, and never styled.
#include "report_case.hpp"

#include <gtest/gtest.h>

namespace {

// Adds nothing to its base. The type gives the suite its name, which ties the test body to the
// table instantiated at the end, and makes a ReportCase the value that GetParam returns.
class RouteLines : public SandboxTestWithParam<ReportCase> {};

// Runs once for each entry of routeCases. The whole standard output is compared, not just the
// routes section, so an entry must also spell out every link block that its setup leads to. No
// entry sets expectedStatus, so each run must exit with 0, and standard error must be empty.
TEST_P(RouteLines, PrintsTheMainTableInKernelOrder) {
    expectReport(GetParam());
}

// A bridge without ports has no carrier, yet once up it takes the connected route of its
// addresses (flagged linkdown) and accepts gateways in that subnet.
const std::string br0Up = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                          "ip addr add 10.0.1.1/24 dev br0\n"
                          "ip link set br0 up\n";
const std::string br1Up = "ip link add br1 address 02:00:00:00:00:02 type bridge\n"
                          "ip addr add 10.0.2.1/24 dev br1\n"
                          "ip link set br1 up\n";

const std::string loDown = "lo   65536 DOWN\n"
                           "\n";
// What br0Up leads to. UP is expected although the bridge has no carrier, so the state shown must
// not depend on one. A case that leaves br0 down cannot use this block and writes out its own with
// DOWN.
const std::string br0Block = "br0  02:00:00:00:00:01 1500 UP\n"
                             "   10.0.1.1/24\n"
                             "\n";
// Fits only a setup that contains br1Up. ConnectedSubnetOfAnUpLinkOnly adds the same address but
// never sets the link up, so it spells out the DOWN form.
const std::string br1Block = "br1  02:00:00:00:00:02 1500 UP\n"
                             "   10.0.2.1/24\n"
                             "\n";

const ReportCase routeCases[] = {
    {.name = "DefaultRouteViaGateway",
     .run = {.setup = br0Up + "ip route add default via 10.0.1.254 dev br0\n", .env = plainEnv},
     .expectedOut = loDown + br0Block +
                    "Routes in main namespace:\n"
                    "  0.0.0.0/0 via 10.0.1.254 dev br0\n"
                    "  10.0.1.0/24  dev br0\n"
                    "\n"},
    {.name = "ConnectedSubnetOfAnUpLinkOnly",
     .run =
         {// br1 is down: the kernel keeps its address but no route to its subnet.
          .setup = br0Up + "ip link add br1 address 02:00:00:00:00:02 type bridge\n"
                           "ip addr add 10.0.2.1/24 dev br1\n",
          .env = plainEnv},
     .expectedOut = loDown + br0Block +
                    "br1  02:00:00:00:00:02 1500 DOWN\n"
                    "   10.0.2.1/24\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "  10.0.1.0/24  dev br0\n"
                    "\n"},
    {.name = "BlackholeUnreachableAndProhibitHaveNeitherGatewayNorDevice",
     .run = {.setup = "ip route add blackhole 10.9.0.0/16\n"
                      "ip route add unreachable 10.8.0.0/16\n"
                      "ip route add prohibit 10.7.0.0/16\n",
             .env = plainEnv},
     .expectedOut = loDown + "Routes in main namespace:\n"
                             "  10.7.0.0/16  \n"
                             "  10.8.0.0/16  \n"
                             "  10.9.0.0/16  \n"
                             "\n"},
    {.name = "TwoNextHopsHaveNeitherGatewayNorDevice",
     .run = {.setup = br0Up + br1Up +
                      "ip route add 10.1.0.0/16 nexthop via 10.0.1.2 dev br0 nexthop via 10.0.2.2 "
                      "dev br1\n",
             .env = plainEnv},
     .expectedOut = loDown + br0Block + br1Block +
                    "Routes in main namespace:\n"
                    "  10.0.1.0/24  dev br0\n"
                    "  10.0.2.0/24  dev br1\n"
                    "  10.1.0.0/16  \n"
                    "\n"},
    {.name = "IPv6NextHopShowsOnlyTheDevice",
     .run =
         {// The kernel refuses an IPv6 next hop on a link that is down.
          .setup = br0Up + "ip route add 10.5.0.0/16 via inet6 fe80::1 dev br0\n",
          .env = plainEnv},
     .expectedOut = loDown + br0Block +
                    "Routes in main namespace:\n"
                    "  10.0.1.0/24  dev br0\n"
                    "  10.5.0.0/16  dev br0\n"
                    "\n"},
    {.name = "OtherTablesNeverShown",
     .run =
         {// Table 1000 comes back from the kernel as the compat table 252; lo up fills the local
          // table.
          .setup = "ip link set lo up\n" + br0Up +
                   "ip route add 10.20.0.0/16 via 10.0.1.254 dev br0 table 100\n"
                   "ip route add 10.21.0.0/16 via 10.0.1.254 dev br0 table 1000\n"
                   "ip route add 10.22.0.0/16 via 10.0.1.254 dev br0 table default\n",
          .env = plainEnv},
     .expectedOut = "lo   65536 UP\n"
                    "   127.0.0.1/8\n"
                    "\n" +
                    br0Block +
                    "Routes in main namespace:\n"
                    "  10.0.1.0/24  dev br0\n"
                    "\n"},
    {.name = "TwoMetricsToOnePrefixGiveTwoLines",
     .run =
         {// Added in the opposite order: the kernel keeps the lower metric first.
          .setup = br0Up + br1Up +
                   "ip route add 10.30.0.0/16 via 10.0.2.3 dev br1 metric 20\n"
                   "ip route add 10.30.0.0/16 via 10.0.1.3 dev br0 metric 10\n",
          .env = plainEnv},
     .expectedOut = loDown + br0Block + br1Block +
                    "Routes in main namespace:\n"
                    "  10.0.1.0/24  dev br0\n"
                    "  10.0.2.0/24  dev br1\n"
                    "  10.30.0.0/16 via 10.0.1.3 dev br0\n"
                    "  10.30.0.0/16 via 10.0.2.3 dev br1\n"
                    "\n"},
    {.name = "HostRoutesHavePrefixLength32",
     .run = {.setup = br0Up + "ip route add 10.1.1.1 via 10.0.1.4 dev br0\n"
                              "ip route add 10.1.1.2 dev br0\n",
             .env = plainEnv},
     .expectedOut = loDown + br0Block +
                    "Routes in main namespace:\n"
                    "  10.0.1.0/24  dev br0\n"
                    "  10.1.1.1/32 via 10.0.1.4 dev br0\n"
                    "  10.1.1.2/32  dev br0\n"
                    "\n"},
    {.name = "MainTableWithoutRoutesBesideLocalOnes",
     .run = {.setup = "ip link set lo up\n", .env = plainEnv},
     .expectedOut = "lo   65536 UP\n"
                    "   127.0.0.1/8\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "DownLinkWithAnAddressLeavesTheMainTableEmpty",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                      "ip addr add 10.0.1.1/24 dev br0\n",
             .env = plainEnv},
     .expectedOut = loDown + "br0  02:00:00:00:00:01 1500 DOWN\n"
                             "   10.0.1.1/24\n"
                             "\n"
                             "Routes in main namespace:\n"
                             "\n"},
    {.name = "RouteLinesStayPlainUnderBasic16",
     .run = {.setup = br0Up + "ip route add default via 10.0.1.254 dev br0\n"
                              "ip route add blackhole 10.9.0.0/16\n",
             .env = basic16Env},
     .expectedOut = "\x1b[1;94mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[91mDOWN\x1b[0m\n"
                    "\n"
                    "\x1b[1;94mbr0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m "
                    "\x1b[92mUP\x1b[0m\n"
                    "   \x1b[91m10.0.1.1/24\x1b[0m\n"
                    "\n"
                    "\x1b[1;94mRoutes in main namespace:\x1b[0m\n"
                    "  0.0.0.0/0 via 10.0.1.254 dev br0\n"
                    "  10.0.1.0/24  dev br0\n"
                    "  10.9.0.0/16  \n"
                    "\n"},
    {.name = "RouteLinesStayPlainUnderIndexed256",
     .run = {.setup = br0Up + "ip route add default via 10.0.1.254 dev br0\n"
                              "ip route add blackhole 10.9.0.0/16\n",
             .env = indexed256Env,
             .pty = true},
     .expectedOut = "\x1b[1;38;5;63mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m "
                    "\x1b[38;5;196mDOWN\x1b[0m\n"
                    "\n"
                    "\x1b[1;38;5;63mbr0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m "
                    "\x1b[38;5;42mUP\x1b[0m\n"
                    "   \x1b[38;5;203m10.0.1.1/24\x1b[0m\n"
                    "\n"
                    "\x1b[1;38;5;63mRoutes in main namespace:\x1b[0m\n"
                    "  0.0.0.0/0 via 10.0.1.254 dev br0\n"
                    "  10.0.1.0/24  dev br0\n"
                    "  10.9.0.0/16  \n"
                    "\n"},
};

// A new entry in the table becomes a test without further code. Its name ends the test's full
// name, as in Kernel/RouteLines.PrintsTheMainTableInKernelOrder/DefaultRouteViaGateway, so gtest
// requires it to be unique and made of letters, digits and underscores only: no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Kernel, RouteLines, testing::ValuesIn(routeCases), reportCaseName);

} // namespace
