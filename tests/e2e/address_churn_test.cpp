// One link's address list that spans datagrams, while an address before most of it comes and
// goes. The kernel resumes the link's filtered dump at each datagram by position and flags no
// change between them, so a run that took an answer as it came could skip or repeat the
// address at a datagram's edge. Every run that exits 0 must show each address that stays
// exactly once, in order, whether its receives are quick or slowed (strace holds each one for
// a millisecond, as a loaded host does); a run may instead exit 1, saying it could not get a
// list that holds still. An address with a finite lifetime reports its remaining seconds,
// which change between two asks while nothing printed does: that must never make status 1.
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// $STABLE addresses on `many`: 10.7.0.1/16 and its secondaries in the same /16, each with the
// lifetime $LIFETIME. The changing one, 10.8.0.1/16, is a primary of another subnet, which
// the kernel keeps before every secondary.
constexpr const char* kSetup = R"sh(
set -e
ip link add many address 02:00:00:00:00:07 type ifb
n=1
while [ $n -le $STABLE ]; do
  echo "address add 10.7.$((n / 250)).$((n % 250 + 1))/16 dev many $LIFETIME"
  n=$((n + 1))
done | ip -batch -
)sh";

// $0 the tool, $1 strace, $2 plain runs, $3 slowed runs, $4 changes between pauses (0: none),
// $5 the pause in seconds.
constexpr const char* kScript = R"sh(
tool=$0; strace=$1; plain=$2; slowed=$3; every=$4; pause=$5
toggle() {
  made=0
  while [ ! -e /run/stop ]; do
    echo "address add 10.8.0.1/16 dev many"
    echo "address del 10.8.0.1/16 dev many"
    made=$((made + 2))
    [ $((made % every)) = 0 ] && sleep "$pause"
  done
  echo $made >/run/made
}
if [ "$every" != 0 ]; then
  ( toggle | ip -batch - 2>/run/ip-err; echo $? >/run/ip-status ) &
  # The runs start once the changes have.
  until [ -s /run/ip-err ] || [ -e /run/ip-status ] || ip -4 address show dev many | grep -q 10.8.0.1; do sleep 0.001; done
fi
run() {
  "$@" >/run/out 2>/run/err
  echo "@@run $kind $? $(wc -c </run/out)"
  cat /run/out
  echo "@@end"
}
kind=plain; i=0
while [ $i -lt "$plain" ]; do run "$tool"; i=$((i + 1)); done
kind=slowed; i=0
while [ $i -lt "$slowed" ]; do
  run "$strace" -o /run/trace -e trace=recvfrom -e inject=recvfrom:delay_exit=1000 "$tool"
  i=$((i + 1))
done
touch /run/stop
wait
[ "$every" = 0 ] || echo "@@changes $(cat /run/made) $(cat /run/ip-status) $(cat /run/ip-err | wc -c)"
)sh";

struct ChurnCase {
    const char* name;
    int stable;
    const char* lifetime; // the `ip address add` options of every stable address
    int plainRuns;
    int slowedRuns;
    int changesBetweenPauses; // 0: nothing changes
    const char* pause;
    bool everyRunWhole; // no run may exit 1
};

void PrintTo(const ChurnCase& c, std::ostream* os) {
    *os << c.name;
}

// NETINV_ADDRESS_CHURN_RUNS multiplies the runs, for a measurement.
int runFactor() {
    const char* factor = std::getenv("NETINV_ADDRESS_CHURN_RUNS");
    const int value = factor != nullptr ? std::atoi(factor) : 0;
    return value > 0 ? value : 1;
}

// The stable addresses' lines, in the kernel's order.
std::string stableLines(int stable) {
    std::string lines;
    for (int n = 1; n <= stable; ++n)
        lines += "   10.7." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1) + "/16\n";
    return lines;
}

// The address lines of `many` in a report, less the changing address's.
std::string manyLines(const std::string& out) {
    const auto start = out.find("\nmany  02:00:00:00:00:07 1500 DOWN\n");
    if (start == std::string::npos) return "(no line for many)";
    std::istringstream in(out.substr(start + 1));
    std::string line, lines;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty())
        if (line != "   10.8.0.1/16") lines += line + "\n";
    return lines;
}

class AddressChurn : public SandboxTestWithParam<ChurnCase> {
protected:
    AddressChurn()
        : SandboxTestWithParam("it runs the tool hundreds of times under strace, which valgrind "
                               "would slow past its limit") {}
};

TEST_P(AddressChurn, EveryRunThatExitsZeroShowsEachStableAddressOnce) {
    REQUIRE_MACHINE(linkKindMissing("ifb"));
    REQUIRE_TOOL(strace, "strace");
    const ChurnCase& c = GetParam();
    const int plain = c.plainRuns * runFactor();
    const int slowed = c.slowedRuns * runFactor();
    SandboxRun sandbox;
    sandbox.setup =
        "STABLE=" + std::to_string(c.stable) + " LIFETIME='" + c.lifetime + "'\n" + kSetup;
    sandbox.binary = "/bin/sh";
    sandbox.args = {"-c",
                    kScript,
                    netinvBinary(),
                    strace,
                    std::to_string(plain),
                    std::to_string(slowed),
                    std::to_string(c.changesBetweenPauses),
                    c.pause};
    sandbox.leakCheck = false;
    sandbox.timeoutSeconds = 60 + (plain + 10 * slowed) / 5;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut) << "the runs did not end";
    EXPECT_EQ(result.exitStatus, 0) << result.err;

    const std::string expected = stableLines(c.stable);
    std::istringstream in(result.out);
    std::string line;
    int runs[2] = {0, 0}, whole[2] = {0, 0}, failed[2] = {0, 0}, wrong = 0;
    long changes = -1;
    std::string firstWrong;
    while (std::getline(in, line)) {
        char kind[16];
        int status = 0;
        std::size_t bytes = 0;
        int ipStatus = -1;
        std::size_t ipErrors = 0;
        if (std::sscanf(line.c_str(), "@@changes %ld %d %zu", &changes, &ipStatus, &ipErrors) ==
            3) {
            // ip -batch stops at the first change it cannot make, and then exits 1.
            EXPECT_EQ(ipStatus, 0) << "a change failed";
            EXPECT_EQ(ipErrors, 0u);
            continue;
        }
        if (std::sscanf(line.c_str(), "@@run %15s %d %zu", kind, &status, &bytes) != 3) continue;
        std::string out(bytes, '\0');
        in.read(out.data(), static_cast<std::streamsize>(bytes));
        std::getline(in, line); // @@end, after the report's own last newline
        const int k = std::string(kind) == "slowed" ? 1 : 0;
        ++runs[k];
        if (status == 0) {
            ++whole[k];
            if (manyLines(out) != expected) {
                if (firstWrong.empty()) firstWrong = std::string(kind) + " run:\n" + out;
                ++wrong;
            }
        } else {
            EXPECT_EQ(status, 1) << out;
            EXPECT_NE(out.find("many  02:00:00:00:00:07 1500 DOWN\n"), std::string::npos) << out;
            ++failed[k];
        }
    }
    EXPECT_EQ(runs[0], plain);
    EXPECT_EQ(runs[1], slowed);
    EXPECT_EQ(wrong, 0) << "runs that exited 0 with a stable address missing or twice, the "
                           "first: "
                        << firstWrong;
    if (c.everyRunWhole) {
        EXPECT_EQ(failed[0] + failed[1], 0) << "runs that exited 1";
    } else {
        // Otherwise the case would prove nothing: the list must have changed while some run
        // that exited 0 read it.
        EXPECT_GT(changes, 0) << "nothing changed";
        EXPECT_GT(whole[0], 0) << "no plain run exited 0";
    }
    std::printf("%s: %ld changes; plain %d runs, %d exited 0, %d exited 1; slowed %d runs, %d "
                "exited 0, %d exited 1; %d exited 0 wrong\n",
                c.name, changes, runs[0], whole[0], failed[0], runs[1], whole[1], failed[1], wrong);
}

const ChurnCase kChurnCases[] = {
    // 100 addresses: a fresh socket's first datagram holds 49 of them; a primary added and
    // removed about a thousand times a second.
    {"PrimaryToggledBeforeOneHundred", 100, "", 200, 20, 2, "0.001", false},
    // 600: every ask takes more than one datagram, so two must agree; ten changes a second.
    {"PrimaryToggledBeforeSixHundred", 600, "", 30, 5, 2, "0.2", false},
    // Lifetimes that count down between two asks of a list that takes several datagrams.
    {"FiniteLifetimesOfSixHundred", 600, "valid_lft 3000 preferred_lft 3000", 5, 5, 0, "0", true},
};

INSTANTIATE_TEST_SUITE_P(Lists, AddressChurn, testing::ValuesIn(kChurnCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
