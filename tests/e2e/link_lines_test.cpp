// Link lines of real kernel objects, printed through a pipe (no colour).
//
// The topologies here carry no IPv4 address and no route, so that the report is only
// link lines, the heading and the closing blank line. Links stay DOWN unless UP is the
// point of the case. The kernel lists links by index: lo first, then in order of
// creation, where a veth pair registers its peer before itself.
#include "report_case.hpp"

#include <gtest/gtest.h>

namespace {

class LinkLines : public SandboxTestWithParam<ReportCase> {};

// The setup, then a check that `link` has no carrier: it is up and not running (iproute2
// says NO-CARRIER) and its lower layer is not up either (no LOWER_UP).
std::string withoutCarrier(const std::string& setup, const std::string& link) {
    const std::string show = "ip -o link show dev " + link;
    // A failing setup fails as itself; only a failed check is blamed on the carrier.
    return setup + " && { { " + show + " | grep -q '[<,]NO-CARRIER[,>]' && ! " + show +
           " | grep -q LOWER_UP; } || { echo '" + link + " has a carrier:'; " + show +
           "; false; }; }";
}

TEST_P(LinkLines, PrintsEachLinkThenTheRouteHeading) {
    ReportCase c = GetParam();
    // The tool gets an empty environment.
    c.run.toolPath = false;
    expectReport(c);
}

const ReportCase kLinkCases[] = {
    {.name = "LoopbackHasNoHardwareAddress",
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "LoopbackUp",
     .run = {.setup = "ip link set lo up && ip addr del 127.0.0.1/8 dev lo"},
     .expectedOut = "lo   65536 UP\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "MtuInDecimal",
     .run = {.setup = "ip link set lo mtu 1280"},
     .expectedOut = "lo   1280 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "DownLink",
     .run = {.setup = "ip link add br0 address 02:00:00:00:00:10 type bridge"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:10 1500 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    // A bridge without ports has no carrier; only the administrative flag counts.
    {.name = "UpWithoutCarrierReadsUp",
     .run = {.setup = withoutCarrier(
                 "ip link add br0 address 02:00:00:00:00:10 type bridge && ip link set br0 up",
                 "br0")},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  02:00:00:00:00:10 1500 UP\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "HardwareAddressInLowerCaseWithLeadingZeros",
     .run = {.setup = "ip link add br0 address AA:0B:C0:0D:EE:0F type bridge"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "br0  aa:0b:c0:0d:ee:0f 1500 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "LongestNameAndLargeMtu",
     .run = {.setup =
                 "ip link add name abcdefghijklmno address 02:00:00:00:00:0f mtu 9000 type bridge"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "abcdefghijklmno  02:00:00:00:00:0f 9000 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "KernelOrderNotNameOrder",
     .run =
         {.setup =
              "ip link add zz address 02:00:00:00:00:21 type bridge && "
              "ip link add aa address 02:00:00:00:00:22 type bridge && "
              "ip link add mm address 02:00:00:00:00:23 mtu 1400 type bridge && ip link set zz up"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "zz  02:00:00:00:00:21 1500 UP\n"
                    "\n"
                    "aa  02:00:00:00:00:22 1500 DOWN\n"
                    "\n"
                    "mm  02:00:00:00:00:23 1400 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    {.name = "TunHasNoHardwareAddress",
     .run = {.setup = "ip tuntap add mode tun tun0"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "tun0   1500 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n",
     .needsTun = true},
    // Nothing holds the tun device open, so it has no carrier.
    {.name = "TunUpWithoutCarrierReadsUp",
     .run = {.setup = withoutCarrier("ip tuntap add mode tun tun0 && ip link set tun0 up", "tun0")},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "tun0   1500 UP\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n",
     .needsTun = true},
    {.name = "TapHasAHardwareAddress",
     .run = {.setup = "ip tuntap add mode tap tap0 && ip link set tap0 address 02:00:00:00:00:30"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "tap0  02:00:00:00:00:30 1500 DOWN\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n",
     .needsTun = true},
};

INSTANTIATE_TEST_SUITE_P(Topologies, LinkLines, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Veth block: every veth link is followed by its peer search. With no /var/run/netns at
// all (the sandbox's /run starts empty) the search cannot scan and finds no peer.
const ReportCase kVethCases[] = {
    {.name = "VethPair",
     .run = {.setup = "ip link add v0 address 02:00:00:00:00:01 type veth peer name v1 address "
                      "02:00:00:00:00:02"},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "v1  02:00:00:00:00:02 1500 DOWN\n"
                    "   Veth interface\n"
                    "   Could not scan netns dir\n"
                    "   Peer not found — may be deleted or hidden\n"
                    "\n"
                    "v0  02:00:00:00:00:01 1500 DOWN\n"
                    "   Veth interface\n"
                    "   Could not scan netns dir\n"
                    "   Peer not found — may be deleted or hidden\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    // v0 is up while its peer is down: no carrier, and still UP.
    {.name = "VethUpWithoutCarrierReadsUp",
     .run = {.setup = withoutCarrier("ip link add v0 address 02:00:00:00:00:01 type veth peer "
                                     "name v1 address 02:00:00:00:00:02 && ip link set v0 up",
                                     "v0")},
     .expectedOut = "lo   65536 DOWN\n"
                    "\n"
                    "v1  02:00:00:00:00:02 1500 DOWN\n"
                    "   Veth interface\n"
                    "   Could not scan netns dir\n"
                    "   Peer not found — may be deleted or hidden\n"
                    "\n"
                    "v0  02:00:00:00:00:01 1500 UP\n"
                    "   Veth interface\n"
                    "   Could not scan netns dir\n"
                    "   Peer not found — may be deleted or hidden\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
    // A small host: loopback, an Ethernet-like link and a veth whose
    // peer lives in the named namespace blue; none of them has an IPv4 address.
    {.name = "VethSampleHost",
     .run =
         {.setup =
              "ip link set lo up && ip addr del 127.0.0.1/8 dev lo && "
              "ip link add eth0 address 52:54:00:12:34:56 type bridge && ip link set eth0 up && "
              "ip netns add blue && "
              "ip link add veth0 address 9a:3c:11:20:5e:01 type veth peer name veth1 netns blue && "
              "ip link set veth0 up && ip -n blue link set veth1 up"},
     .expectedOut = "lo   65536 UP\n"
                    "\n"
                    "eth0  52:54:00:12:34:56 1500 UP\n"
                    "\n"
                    "veth0  9a:3c:11:20:5e:01 1500 UP\n"
                    "   Veth interface\n"
                    "   Peer in namespace: blue as veth1\n"
                    "   Interfaces in namespace: blue\n"
                    "     lo DOWN\n"
                    "     veth1 UP\n"
                    "\n"
                    "Routes in main namespace:\n"
                    "\n"},
};

INSTANTIATE_TEST_SUITE_P(VethTopologies, LinkLines, testing::ValuesIn(kVethCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
