// The veth block on real kernel objects: each case builds its namespaces in the sandbox, runs
// the tool once and compares every byte it printed.
#include "report_case.hpp"
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A pair with both ends in the starting namespace.
const std::string kPairAtHome = "set -e\n"
                                "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth"
                                " peer name veth1 index 3 address 02:00:00:00:00:02\n";

// A pair whose far end veth1 the case moves into a namespace of its own; bind A B gives
// the namespace bound as A the further name B.
const std::string kPairAway =
    "set -e\n"
    "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth peer name veth1 index 3\n"
    "bind() { touch /run/netns/\"$2\"; mount --bind /run/netns/\"$1\" /run/netns/\"$2\"; }\n";

// The host of the usage example: loopback, an Ethernet-like link with the default route,
// and veth0 whose peer veth1 lives in blue.
const std::string kExampleTopology =
    "set -e\n"
    "ip link set lo up\n"
    "ip link add eth0 index 2 address 52:54:00:12:34:56 type bridge\n"
    "ip link set eth0 up\n"
    "ip addr add 192.168.1.10/24 dev eth0\n"
    "ip route add default via 192.168.1.1 dev eth0\n"
    "ip link add veth0 index 3 address 9a:3c:11:20:5e:01 type veth peer name veth1 index 4\n"
    "ip netns add blue\n"
    "ip link set veth1 netns blue\n"
    "ip link set veth0 up\n"
    "ip addr add 10.200.1.1/24 dev veth0\n"
    "ip -n blue link set veth1 up\n"
    "ip -n blue addr add 10.200.1.2/24 dev veth1\n";

// The usage example's report up to the point where the result of veth0's peer search begins. Each
// case built on kExampleTopology starts with it, and what follows differs: the found block, the
// line for a missing peer, or the error of a failed switch back. A link line is the name, a space,
// a space with the hardware address, a space with the MTU, and the state. The loopback's address
// is left empty but its space stays, hence three spaces between lo and 65536. Only IPv4 addresses
// are expected, although lo is up.
const std::string kExampleBefore = "lo   65536 UP\n"
                                   "   127.0.0.1/8\n"
                                   "\n"
                                   "eth0  52:54:00:12:34:56 1500 UP\n"
                                   "   192.168.1.10/24\n"
                                   "\n"
                                   "veth0  9a:3c:11:20:5e:01 1500 UP\n"
                                   "   10.200.1.1/24\n"
                                   "   Veth interface\n";

const std::string kExampleFound = "   Peer in namespace: blue as veth1\n"
                                  "      10.200.1.2/24\n"
                                  "   Interfaces in namespace: blue\n"
                                  "     lo DOWN\n"
                                  "     veth1 UP\n"
                                  "        10.200.1.2/24\n"
                                  "   Routes in namespace: blue\n"
                                  "     10.200.1.0/24  dev veth1\n";

const std::string kExampleAfter = "\n"
                                  "Routes in main namespace:\n"
                                  "  0.0.0.0/0 via 192.168.1.1 dev eth0\n"
                                  "  10.200.1.0/24  dev veth0\n"
                                  "  192.168.1.0/24  dev eth0\n"
                                  "\n";

// Expected whenever the search ends without a peer: no directory, an empty one, entries that are
// not namespaces, or no privilege to enter them. The three escaped bytes are the UTF-8 form of the
// dash that the colour tables write directly. A hexadecimal escape runs on for as long as
// hexadecimal digits follow, and here the space ends it; text starting with a digit or a letter
// from a to f would need a split literal. This string must stay above the reports that are joined
// from it, since such objects are initialised in the order of their definition.
const std::string kNotFound = "   Peer not found \xe2\x80\x94 may be deleted or hidden\n";

// The report of kPairAtHome when neither end finds a peer.
const std::string kPairAtHomeNotFound = "lo   65536 DOWN\n"
                                        "\n"
                                        "veth0  02:00:00:00:00:01 1500 DOWN\n"
                                        "   Veth interface\n" +
                                        kNotFound +
                                        "\n"
                                        "veth1  02:00:00:00:00:02 1500 DOWN\n"
                                        "   Veth interface\n" +
                                        kNotFound +
                                        "\n"
                                        "Routes in main namespace:\n"
                                        "\n";

// The report of kPairAtHome, both ends up and veth0 with an address, when the starting
// namespace is bound as default.
const std::string kPairAtHomeInDefault = "   Interfaces in namespace: default\n"
                                         "     lo DOWN\n"
                                         "     veth0 UP\n"
                                         "        10.4.0.1/24\n"
                                         "     veth1 UP\n"
                                         "   Routes in namespace: default\n"
                                         "     10.4.0.0/24  dev veth0\n";
const std::string kPairAtHomeFoundInDefault = "lo   65536 DOWN\n"
                                              "\n"
                                              "veth0  02:00:00:00:00:01 1500 UP\n"
                                              "   10.4.0.1/24\n"
                                              "   Veth interface\n"
                                              "   Peer in namespace: default as veth1\n" +
                                              kPairAtHomeInDefault +
                                              "\n"
                                              "veth1  02:00:00:00:00:02 1500 UP\n"
                                              "   Veth interface\n"
                                              "   Peer in namespace: default as veth0\n"
                                              "      10.4.0.1/24\n" +
                                              kPairAtHomeInDefault +
                                              "\n"
                                              "Routes in main namespace:\n"
                                              "  10.4.0.0/24  dev veth0\n"
                                              "\n";

// The report of kPairAway, both ends down, with the peer found under the given name.
std::string pairAwayFoundIn(const std::string& ns) {
    // The name goes into two lines exactly as given, so a name that the tool prints escaped does
    // not fit here; the case with control bytes writes out its own report. The text holds only if
    // the setup leaves both ends down and without addresses, and the peer's namespace contains
    // nothing but lo and veth1. With no routes there, the heading for the namespace's routes is
    // left out altogether, whereas the heading for the main namespace stays even with nothing
    // below it. A setup that adds a link, an address or a route needs its own expected text.
    return "lo   65536 DOWN\n"
           "\n"
           "veth0  02:00:00:00:00:01 1500 DOWN\n"
           "   Veth interface\n"
           "   Peer in namespace: " +
           ns + " as veth1\n" + "   Interfaces in namespace: " + ns +
           "\n"
           "     lo DOWN\n"
           "     veth1 DOWN\n"
           "\n"
           "Routes in main namespace:\n"
           "\n";
}

// One fixture for all the tables below, so a new situation is a new row and not a new test body.
// GoogleTest builds the full test name from the table's prefix, this class and the name of the
// row. The prefix keeps the tables apart, but within one table two rows must not end up with the
// same name, and a name may hold only letters, digits and underscores.
class VethBlock : public SandboxTestWithParam<ReportCase> {};

// Runs once for each row, and the row holds everything that varies: the commands that build the
// namespaces, the environment, a program to put in front of the tool, the expected bytes and the
// exit status. Fields that a row does not name keep the defaults of their types, so a row mentions
// leakCheck or expectedStatus only where it departs from them. The named fields must follow the
// order of their declaration, or the row does not compile.
TEST_P(VethBlock, PrintsExactly) {
    expectReport(GetParam());
}

// What the directory may contain. A missing directory adds its own line to the block of each veth,
// while an empty one, or one with just a named pipe, gives only the line for the missing peer. In
// the case with x, c-third sorts before default and is tried first: far points to index 3, so it
// answers x alone, and veth0 and veth1 go on to default. Under set -e, checks such as "test ! -e"
// or the final grep stop the setup when the kernel objects are not as the case needs them, instead
// of letting the tool report on something else.
INSTANTIATE_TEST_SUITE_P(
    NamespaceDirectory, VethBlock,
    testing::Values(
        ReportCase{.name = "NoDirectoryAtAll",
                   .run = {.setup = kPairAtHome + "test ! -e /var/run/netns\n", .env = plainEnv},
                   .expectedOut = "lo   65536 DOWN\n"
                                  "\n"
                                  "veth0  02:00:00:00:00:01 1500 DOWN\n"
                                  "   Veth interface\n"
                                  "   Could not scan netns dir\n" +
                                  kNotFound +
                                  "\n"
                                  "veth1  02:00:00:00:00:02 1500 DOWN\n"
                                  "   Veth interface\n"
                                  "   Could not scan netns dir\n" +
                                  kNotFound +
                                  "\n"
                                  "Routes in main namespace:\n"
                                  "\n"},
        ReportCase{.name = "EmptyDirectory",
                   .run = {.setup = kPairAtHome + "mkdir -p /var/run/netns\n", .env = plainEnv},
                   .expectedOut = kPairAtHomeNotFound},
        // Both ends at home, the starting namespace bound as default: each end is the
        // other's peer there, though neither carries a link namespace id.
        ReportCase{.name = "PairAtHomeWithTheStartingNamespaceBoundAsDefault",
                   .run = {.setup = kPairAtHome +
                                    "mkdir -p /run/netns\n"
                                    "touch /run/netns/default\n"
                                    "mount --bind /proc/self/ns/net /run/netns/default\n"
                                    "ip link set veth0 up\n"
                                    "ip link set veth1 up\n"
                                    "ip addr add 10.4.0.1/24 dev veth0\n",
                           .env = plainEnv},
                   .expectedOut = kPairAtHomeFoundInDefault},
        // The recipe of container hosts, a link into /proc: /proc/self is the tool itself
        // when it follows the link, so the entry names the namespace the tool starts in.
        ReportCase{.name = "PairAtHomeWithDefaultLinkedToTheStartingNamespace",
                   .run = {.setup = kPairAtHome + "mkdir -p /run/netns\n"
                                                  "ln -s /proc/self/ns/net /run/netns/default\n"
                                                  "ip link set veth0 up\n"
                                                  "ip link set veth1 up\n"
                                                  "ip addr add 10.4.0.1/24 dev veth0\n",
                           .env = plainEnv},
                   .expectedOut = kPairAtHomeFoundInDefault},
        // x, at home at index 3, has its other end far at index 2 in c-third: parent index
        // 2 like veth1, but with a link namespace id. It comes first in the dump and is no
        // peer of veth0; veth1 is. x itself is found in c-third.
        ReportCase{.name = "AtHomeAVethWithALinkNamespaceIdIsNoPeer",
                   .run = {.setup = "set -e\n"
                                    "ip netns add c-third\n"
                                    "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth"
                                    " peer name veth1 index 4 address 02:00:00:00:00:02\n"
                                    "ip link add x index 3 address 02:00:00:00:00:03 type veth"
                                    " peer name far index 2 netns c-third\n"
                                    "mkdir -p /run/netns\n"
                                    "touch /run/netns/default\n"
                                    "mount --bind /proc/self/ns/net /run/netns/default\n"
                                    "ip -o link show x | grep -q 'x@if2: .* link-netns c-third'\n",
                           .env = plainEnv},
                   .expectedOut = "lo   65536 DOWN\n"
                                  "\n"
                                  "veth0  02:00:00:00:00:01 1500 DOWN\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: default as veth1\n"
                                  "   Interfaces in namespace: default\n"
                                  "     lo DOWN\n"
                                  "     veth0 DOWN\n"
                                  "     x DOWN\n"
                                  "     veth1 DOWN\n"
                                  "\n"
                                  "x  02:00:00:00:00:03 1500 DOWN\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: c-third as far\n"
                                  "   Interfaces in namespace: c-third\n"
                                  "     lo DOWN\n"
                                  "     far DOWN\n"
                                  "\n"
                                  "veth1  02:00:00:00:00:02 1500 DOWN\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: default as veth0\n"
                                  "   Interfaces in namespace: default\n"
                                  "     lo DOWN\n"
                                  "     veth0 DOWN\n"
                                  "     x DOWN\n"
                                  "     veth1 DOWN\n"
                                  "\n"
                                  "Routes in main namespace:\n"
                                  "\n"},
        // A file, a directory, a named pipe with no writer and a dangling link, all before the
        // namespace: skipped without a word, and the report is not held up.
        ReportCase{.name = "EntriesThatAreNoNamespace",
                   .run = {.setup = kPairAway + "mkdir -p /run/netns\n"
                                                "echo text > /run/netns/a-file\n"
                                                "mkdir /run/netns/b-dir\n"
                                                "mkfifo /run/netns/c-fifo\n"
                                                "ln -s /run/netns/gone /run/netns/d-link\n"
                                                "ip netns add e-peer\n"
                                                "ip link set veth1 netns e-peer\n",
                           .env = plainEnv},
                   .expectedOut = pairAwayFoundIn("e-peer")},
        ReportCase{.name = "NamedPipeAlone",
                   .run = {.setup = kPairAtHome + "mkdir -p /run/netns\nmkfifo /run/netns/pipe\n",
                           .env = plainEnv},
                   .expectedOut = kPairAtHomeNotFound}),
    reportCaseName);

// The same namespace bound under several names: the first name in byte order is the one
// reported, so the names show the order in which the entries were tried.
INSTANTIATE_TEST_SUITE_P(
    EntryOrder, VethBlock,
    testing::Values(
        ReportCase{.name = "UpperCaseBeforeLowerCase",
                   .run = {.setup = kPairAway + "ip netns add blue\n"
                                                "ip link set veth1 netns blue\n"
                                                "bind blue alpha\n"
                                                "bind blue Red\n",
                           .env = plainEnv},
                   .expectedOut = pairAwayFoundIn("Red")},
        ReportCase{.name = "AlphaAfterRedBeforeBlue",
                   .run = {.setup = kPairAway + "ip netns add blue\n"
                                                "ip netns add Red\n"
                                                "ip link set veth1 netns blue\n"
                                                "bind blue alpha\n",
                           .env = plainEnv},
                   .expectedOut = pairAwayFoundIn("alpha")},
        ReportCase{.name = "BlueLast",
                   .run = {.setup = kPairAway + "ip netns add blue\n"
                                                "ip netns add Red\n"
                                                "ip netns add alpha\n"
                                                "ip link set veth1 netns blue\n",
                           .env = plainEnv},
                   .expectedOut = pairAwayFoundIn("blue")},
        ReportCase{.name = "PrefixFirst",
                   .run = {.setup = kPairAway + "ip netns add ns10\n"
                                                "ip link set veth1 netns ns10\n"
                                                "bind ns10 ns2\n"
                                                "bind ns10 ns1\n",
                           .env = plainEnv},
                   .expectedOut = pairAwayFoundIn("ns1")},
        // Bytes compared as unsigned: é (c3 a9) comes after every ASCII letter.
        ReportCase{
            .name = "BytesAboveAsciiLast",
            .run = {.setup = kPairAway +
                             "ip netns add \"$(printf '\\303\\251t\\303\\251')\"\n"
                             "ip link set veth1 netns \"$(printf '\\303\\251t\\303\\251')\"\n"
                             "bind \"$(printf '\\303\\251t\\303\\251')\" zeta\n",
                    .env = plainEnv},
            .expectedOut = pairAwayFoundIn("zeta")}),
    reportCaseName);

// How a peer is told from other links. In the first decoy case veth0 has index 2, and both near in
// a-decoy and veth1 in b-peer point to an index 2. As a-decoy is tried first, a match on the index
// alone would report near. The greps in the setups prove that near really points to c-third before
// the tool runs. Links in a namespace are listed by index, so veth5 (5) comes before near (7). In
// the control byte case an escape byte in a name is expected as the four visible characters \x1b,
// and a newline as \x0a.
INSTANTIATE_TEST_SUITE_P(
    Peer, VethBlock,
    testing::Values(
        ReportCase{.name = "UsageExample",
                   .run = {.setup = kExampleTopology, .env = plainEnv},
                   .expectedOut = kExampleBefore + kExampleFound + kExampleAfter},
        // a-decoy holds near, whose parent index is 2 like veth0's, but whose other end is
        // far in c-third: only b-peer's veth1 has its other end in the starting namespace.
        ReportCase{
            .name = "DecoyWithTheSameParentIndex",
            .run = {.setup = kPairAway +
                             "ip netns add a-decoy\n"
                             "ip netns add b-peer\n"
                             "ip netns add c-third\n"
                             "ip link set veth1 netns b-peer\n"
                             "ip -n c-third link add far index 2 type veth peer name near index 7\n"
                             "ip -n c-third link set near netns a-decoy\n"
                             "ip -d link show veth0\n"
                             "ip -n a-decoy -d link show near\n"
                             "ip -o link show veth0 | grep -q '^2: veth0@'\n"
                             "ip -n a-decoy -o link show near | grep -q "
                             "'^7: near@if2: .* link-netns c-third'\n",
                    .env = plainEnv},
            .expectedOut = pairAwayFoundIn("b-peer")},
        // The same decoy in a namespace that does give the starting one an id, since the
        // peer of the host's veth4 lives there too: near's link namespace id is a value, but
        // c-third's, so only the value tells it from the peer.
        ReportCase{
            .name = "DecoyWhereTheStartingNamespaceHasAnId",
            .run = {.setup = kPairAway +
                             "ip netns add a-decoy\n"
                             "ip netns add b-peer\n"
                             "ip netns add c-third\n"
                             "ip link set veth1 netns b-peer\n"
                             "ip -n c-third link add far index 2 type veth peer name near index 7\n"
                             "ip -n c-third link set near netns a-decoy\n"
                             "ip link add veth4 index 4 address 02:00:00:00:00:04 type veth"
                             " peer name veth5 index 5 netns a-decoy\n"
                             "ip -n a-decoy -d link show\n"
                             "ip -n a-decoy -o link show near | grep -q "
                             "'^7: near@if2: .* link-netns c-third'\n"
                             "ip -n a-decoy -o link show veth5 | grep -q "
                             "'^5: veth5@if4: .* link-netnsid [0-9]'\n",
                    .env = plainEnv},
            .expectedOut = "lo   65536 DOWN\n"
                           "\n"
                           "veth0  02:00:00:00:00:01 1500 DOWN\n"
                           "   Veth interface\n"
                           "   Peer in namespace: b-peer as veth1\n"
                           "   Interfaces in namespace: b-peer\n"
                           "     lo DOWN\n"
                           "     veth1 DOWN\n"
                           "\n"
                           "veth4  02:00:00:00:00:04 1500 DOWN\n"
                           "   Veth interface\n"
                           "   Peer in namespace: a-decoy as veth5\n"
                           "   Interfaces in namespace: a-decoy\n"
                           "     lo DOWN\n"
                           "     veth5 DOWN\n"
                           "     near DOWN\n"
                           "\n"
                           "Routes in main namespace:\n"
                           "\n"},
        ReportCase{.name = "TwoVethLinksEachWithItsOwnBlock",
                   .run = {.setup = "set -e\n"
                                    "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth"
                                    " peer name veth1 index 3\n"
                                    "ip link add veth2 index 4 address 02:00:00:00:00:03 type veth"
                                    " peer name veth3 index 5\n"
                                    "ip netns add blue\n"
                                    "ip netns add red\n"
                                    "ip link set veth1 netns blue\n"
                                    "ip link set veth3 netns red\n"
                                    "ip -n blue link set veth1 up\n"
                                    "ip -n blue addr add 10.1.0.2/24 dev veth1\n"
                                    "ip -n red link set veth3 up\n"
                                    "ip -n red addr add 10.2.0.2/24 dev veth3\n"
                                    "ip link set veth0 up\n"
                                    "ip link set veth2 up\n",
                           .env = plainEnv},
                   .expectedOut = "lo   65536 DOWN\n"
                                  "\n"
                                  "veth0  02:00:00:00:00:01 1500 UP\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: blue as veth1\n"
                                  "      10.1.0.2/24\n"
                                  "   Interfaces in namespace: blue\n"
                                  "     lo DOWN\n"
                                  "     veth1 UP\n"
                                  "        10.1.0.2/24\n"
                                  "   Routes in namespace: blue\n"
                                  "     10.1.0.0/24  dev veth1\n"
                                  "\n"
                                  "veth2  02:00:00:00:00:03 1500 UP\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: red as veth3\n"
                                  "      10.2.0.2/24\n"
                                  "   Interfaces in namespace: red\n"
                                  "     lo DOWN\n"
                                  "     veth3 UP\n"
                                  "        10.2.0.2/24\n"
                                  "   Routes in namespace: red\n"
                                  "     10.2.0.0/24  dev veth3\n"
                                  "\n"
                                  "Routes in main namespace:\n"
                                  "\n"},
        // The loopback's routes are all in the local table: the main table is empty.
        ReportCase{.name = "FoundNamespaceWithoutRoutes",
                   .run = {.setup = kPairAway +
                                    "ip netns add blue\n"
                                    "ip link set veth1 netns blue\n"
                                    "ip -n blue link set lo up\n"
                                    "ip -n blue link set veth1 up\n"
                                    "ip -n blue -4 route show table local | grep -q 127.0.0.1\n",
                           .env = plainEnv},
                   .expectedOut = "lo   65536 DOWN\n"
                                  "\n"
                                  "veth0  02:00:00:00:00:01 1500 DOWN\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: blue as veth1\n"
                                  "   Interfaces in namespace: blue\n"
                                  "     lo UP\n"
                                  "        127.0.0.1/8\n"
                                  "     veth1 UP\n"
                                  "\n"
                                  "Routes in main namespace:\n"
                                  "\n"},
        // blue has a link of its own at index 4, where after0 is at home: the link and route
        // lines after the block must still name after0 and its address.
        ReportCase{
            .name = "StartingNamespaceAfterTheBlock",
            .run = {.setup = kPairAway +
                             "ip link add after0 index 4 address 02:00:00:00:00:04 type bridge\n"
                             "ip netns add blue\n"
                             "ip link set veth1 netns blue\n"
                             "ip -n blue link add inner index 4 address 02:00:00:00:00:44 type "
                             "bridge\n"
                             "ip -n blue link set inner up\n"
                             "ip -n blue addr add 10.77.0.1/24 dev inner\n"
                             "ip link set after0 up\n"
                             "ip addr add 10.9.0.1/24 dev after0\n",
                    .env = plainEnv},
            .expectedOut = "lo   65536 DOWN\n"
                           "\n"
                           "veth0  02:00:00:00:00:01 1500 DOWN\n"
                           "   Veth interface\n"
                           "   Peer in namespace: blue as veth1\n"
                           "   Interfaces in namespace: blue\n"
                           "     lo DOWN\n"
                           "     veth1 DOWN\n"
                           "     inner UP\n"
                           "        10.77.0.1/24\n"
                           "   Routes in namespace: blue\n"
                           "     10.77.0.0/24  dev inner\n"
                           "\n"
                           "after0  02:00:00:00:00:04 1500 UP\n"
                           "   10.9.0.1/24\n"
                           "\n"
                           "Routes in main namespace:\n"
                           "  10.9.0.0/24  dev after0\n"
                           "\n"},
        ReportCase{
            .name = "ControlBytesInNames",
            .run = {.setup =
                        "set -e\n"
                        "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth"
                        " peer name \"$(printf 'a\\033[31mb')\" index 3\n"
                        "ip netns add \"$(printf 'n\\nx')\"\n"
                        "ip link set \"$(printf 'a\\033[31mb')\" netns \"$(printf 'n\\nx')\"\n",
                    .env = plainEnv},
            .expectedOut = "lo   65536 DOWN\n"
                           "\n"
                           "veth0  02:00:00:00:00:01 1500 DOWN\n"
                           "   Veth interface\n"
                           "   Peer in namespace: n\\x0ax as a\\x1b[31mb\n"
                           "   Interfaces in namespace: n\\x0ax\n"
                           "     lo DOWN\n"
                           "     a\\x1b[31mb DOWN\n"
                           "\n"
                           "Routes in main namespace:\n"
                           "\n"}),
    reportCaseName);

// Without the privilege to switch namespaces every entry is opened, refused and skipped;
// the rest of the report is what it is with the privilege.
INSTANTIATE_TEST_SUITE_P(
    WithoutPrivilege, VethBlock,
    testing::Values(ReportCase{.name = "SetprivWithoutSysAdmin",
                               .run = {.setup = kExampleTopology,
                                       .env = plainEnv,
                                       .wrapper = {"setpriv", "--inh-caps=-sys_admin",
                                                   "--bounding-set=-sys_admin"}},
                               .expectedOut = kExampleBefore + kNotFound + kExampleAfter},
                    ReportCase{.name = "CapshWithoutSysAdmin",
                               .run = {.setup = kExampleTopology,
                                       .env = plainEnv,
                                       .wrapper = {"capsh", "--drop=cap_sys_admin",
                                                   "--shell=/usr/bin/env", "--"}},
                               .expectedOut = kExampleBefore + kNotFound + kExampleAfter}),
    reportCaseName);

// The second setns is the first switch back; when it fails nothing more may be printed. Under
// ptrace the cases run without leak checking.
const std::vector<std::string> kSecondSetnsFails = {
    "strace", "-qq",         "-o", "/dev/null",
    "-e",     "trace=setns", "-e", "inject=setns:error=EPERM:when=2"};

// The first setns enters an entry and the second leaves it, so the injected error hits the first
// return. In the first case blue is the only entry, and its block is already printed. In the
// second, alpha sorts before blue: the tool enters alpha, finds no peer and fails on the way out,
// so blue is never tried and no line about a missing peer appears. strace injects the error in
// place of the call, so the tool stays in the wrong namespace, and routes printed from there would
// be false. An additional setns earlier in the tool would shift the failure to another switch.
INSTANTIATE_TEST_SUITE_P(
    SwitchBack, VethBlock,
    testing::Values(
        ReportCase{
            .name = "FailsAfterTheFoundBlock",
            .run = {.setup = kExampleTopology, .leakCheck = false, .wrapper = kSecondSetnsFails},
            .expectedOut = kExampleBefore + kExampleFound +
                           "Error returning to the starting namespace: operation not permitted\n",
            .expectedStatus = 1},
        ReportCase{
            .name = "FailsAfterAnEntryWithoutThePeer",
            .run = {.setup = kExampleTopology + "ip netns add alpha\n",
                    .leakCheck = false,
                    .wrapper = kSecondSetnsFails},
            .expectedOut = kExampleBefore +
                           "Error returning to the starting namespace: operation not permitted\n",
            .expectedStatus = 1}),
    reportCaseName);

// Neither end of a pair finds its peer, and no /var/run/netns exists in the sandbox: the
// three informational lines, in the information colour.
constexpr const char* kVethTopology =
    "ip link add v0 address 02:00:00:00:00:01 type veth peer name v1 address 02:00:00:00:00:02";

// The 256-colour form, expected on a terminal with TERM=xterm-256color. Names and the routes
// heading are bold in colour 63, the address and the MTU are faint, DOWN has colour 196 and the
// informational lines have 33. Each piece ends with a reset before the next begins, and empty
// lines carry no codes. The loopback has no address to show, yet its faint space is still written
// with codes of its own. The setup gives no indexes, and the kernel creates the peer end of a veth
// pair first, so v1 is listed before v0.
const std::string kVethIndexed256 =
    "\x1b[1;38;5;63mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[38;5;196mDOWN\x1b[0m\n"
    "\n"
    "\x1b[1;38;5;63mv1\x1b[0m \x1b[2m 02:00:00:00:00:02\x1b[0m\x1b[2m 1500\x1b[0m "
    "\x1b[38;5;196mDOWN\x1b[0m\n"
    "   \x1b[38;5;33mVeth interface\x1b[0m\n"
    "   \x1b[38;5;33mCould not scan netns dir\x1b[0m\n"
    "   \x1b[38;5;33mPeer not found — may be deleted or hidden\x1b[0m\n"
    "\n"
    "\x1b[1;38;5;63mv0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m "
    "\x1b[38;5;196mDOWN\x1b[0m\n"
    "   \x1b[38;5;33mVeth interface\x1b[0m\n"
    "   \x1b[38;5;33mCould not scan netns dir\x1b[0m\n"
    "   \x1b[38;5;33mPeer not found — may be deleted or hidden\x1b[0m\n"
    "\n"
    "\x1b[1;38;5;63mRoutes in main namespace:\x1b[0m\n"
    "\n";

// The same report in 16 colours, which CLICOLOR_FORCE=1 brings out even though the output is a
// pipe. Apart from the codes the text must equal kVethIndexed256, so a change of wording belongs
// in both. Colours 63 and 33 both become 94 here, so only bold separates a name or heading from an
// informational line. Colour 196 becomes 91. The Colour table adds the remaining pairs: 42 for UP
// becomes 92, and 203 for an address becomes 91, the same code as DOWN.
const std::string kVethBasic16 =
    "\x1b[1;94mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[91mDOWN\x1b[0m\n"
    "\n"
    "\x1b[1;94mv1\x1b[0m \x1b[2m 02:00:00:00:00:02\x1b[0m\x1b[2m 1500\x1b[0m \x1b[91mDOWN\x1b[0m\n"
    "   \x1b[94mVeth interface\x1b[0m\n"
    "   \x1b[94mCould not scan netns dir\x1b[0m\n"
    "   \x1b[94mPeer not found — may be deleted or hidden\x1b[0m\n"
    "\n"
    "\x1b[1;94mv0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m \x1b[91mDOWN\x1b[0m\n"
    "   \x1b[94mVeth interface\x1b[0m\n"
    "   \x1b[94mCould not scan netns dir\x1b[0m\n"
    "   \x1b[94mPeer not found — may be deleted or hidden\x1b[0m\n"
    "\n"
    "\x1b[1;94mRoutes in main namespace:\x1b[0m\n"
    "\n";

// veth0 is found in blue; veth2 and veth3, both at home, find nothing.
const std::string kColourTopology =
    "set -e\n"
    "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth peer name veth1 index 3\n"
    "ip link add veth2 index 4 address 02:00:00:00:00:03 type veth"
    " peer name veth3 index 5 address 02:00:00:00:00:04\n"
    "ip netns add blue\n"
    "ip link set veth1 netns blue\n"
    "ip link set veth0 up\n"
    "ip -n blue link set veth1 up\n"
    "ip -n blue addr add 10.200.1.2/24 dev veth1\n";

// The veth block's colours, one table: every line kind of the block at both colour levels.
INSTANTIATE_TEST_SUITE_P(
    Colour, VethBlock,
    testing::Values(
        ReportCase{.name = "NoDirectoryIndexed256OnATerminal",
                   .run = {.setup = kVethTopology,
                           .env = {"TERM=xterm-256color"},
                           .toolPath = false,
                           .pty = true},
                   .expectedOut = kVethIndexed256},
        ReportCase{.name = "NoDirectoryBasic16ThroughAPipe",
                   .run = {.setup = kVethTopology, .env = {"CLICOLOR_FORCE=1"}, .toolPath = false},
                   .expectedOut = kVethBasic16},
        ReportCase{
            .name = "Basic16ThroughAPipe",
            .run = {.setup = kColourTopology, .env = {"CLICOLOR_FORCE=1"}},
            .expectedOut =
                "\x1b[1;94mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[91mDOWN\x1b[0m\n"
                "\n"
                "\x1b[1;94mveth0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m"
                " \x1b[92mUP\x1b[0m\n"
                "   \x1b[94mVeth interface\x1b[0m\n"
                "   \x1b[94mPeer in namespace:\x1b[0m blue as veth1\n"
                "      \x1b[91m10.200.1.2/24\x1b[0m\n"
                "   \x1b[94mInterfaces in namespace:\x1b[0m blue\n"
                "     \x1b[1;94mlo\x1b[0m \x1b[91mDOWN\x1b[0m\n"
                "     \x1b[1;94mveth1\x1b[0m \x1b[92mUP\x1b[0m\n"
                "        \x1b[91m10.200.1.2/24\x1b[0m\n"
                "   \x1b[94mRoutes in namespace:\x1b[0m blue\n"
                "     10.200.1.0/24  dev veth1\n"
                "\n"
                "\x1b[1;94mveth2\x1b[0m \x1b[2m 02:00:00:00:00:03\x1b[0m\x1b[2m 1500\x1b[0m"
                " \x1b[91mDOWN\x1b[0m\n"
                "   \x1b[94mVeth interface\x1b[0m\n"
                "   \x1b[94mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m\n"
                "\n"
                "\x1b[1;94mveth3\x1b[0m \x1b[2m 02:00:00:00:00:04\x1b[0m\x1b[2m 1500\x1b[0m"
                " \x1b[91mDOWN\x1b[0m\n"
                "   \x1b[94mVeth interface\x1b[0m\n"
                "   \x1b[94mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m\n"
                "\n"
                "\x1b[1;94mRoutes in main namespace:\x1b[0m\n"
                "\n"},
        ReportCase{
            .name = "Indexed256OnATerminal",
            .run = {.setup = kColourTopology, .env = {"TERM=xterm-256color"}, .pty = true},
            .expectedOut =
                "\x1b[1;38;5;63mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m"
                " \x1b[38;5;196mDOWN\x1b[0m\n"
                "\n"
                "\x1b[1;38;5;63mveth0\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m"
                " \x1b[38;5;42mUP\x1b[0m\n"
                "   \x1b[38;5;33mVeth interface\x1b[0m\n"
                "   \x1b[38;5;33mPeer in namespace:\x1b[0m blue as veth1\n"
                "      \x1b[38;5;203m10.200.1.2/24\x1b[0m\n"
                "   \x1b[38;5;33mInterfaces in namespace:\x1b[0m blue\n"
                "     \x1b[1;38;5;63mlo\x1b[0m \x1b[38;5;196mDOWN\x1b[0m\n"
                "     \x1b[1;38;5;63mveth1\x1b[0m \x1b[38;5;42mUP\x1b[0m\n"
                "        \x1b[38;5;203m10.200.1.2/24\x1b[0m\n"
                "   \x1b[38;5;33mRoutes in namespace:\x1b[0m blue\n"
                "     10.200.1.0/24  dev veth1\n"
                "\n"
                "\x1b[1;38;5;63mveth2\x1b[0m \x1b[2m 02:00:00:00:00:03\x1b[0m\x1b[2m 1500\x1b[0m"
                " \x1b[38;5;196mDOWN\x1b[0m\n"
                "   \x1b[38;5;33mVeth interface\x1b[0m\n"
                "   \x1b[38;5;33mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m\n"
                "\n"
                "\x1b[1;38;5;63mveth3\x1b[0m \x1b[2m 02:00:00:00:00:04\x1b[0m\x1b[2m 1500\x1b[0m"
                " \x1b[38;5;196mDOWN\x1b[0m\n"
                "   \x1b[38;5;33mVeth interface\x1b[0m\n"
                "   \x1b[38;5;33mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m\n"
                "\n"
                "\x1b[1;38;5;63mRoutes in main namespace:\x1b[0m\n"
                "\n"}),
    reportCaseName);

} // namespace
