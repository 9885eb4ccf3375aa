// The report while addresses, links, routes and named namespaces change around it at a
// fixed rate.
//
// One sandbox per rate holds a stable topology: 300 links with one address each, a veth
// whose peer is in the named namespace "stable", and a link with 20 routes. The links are
// ifb devices, which the kernel deletes quickly when the sandbox goes (a bridge takes tens
// of milliseconds each, holding the lock every other test's changes wait for). Four phases
// follow, each changing one kind of object at the rate through `ip -batch` (without -force,
// so that its exit status says whether every change was made), while the tool runs again
// and again. A run that exits 0 must show every stable line; one that lost any of them lost
// lines silently, which must never happen. A run may instead exit 1 (an interrupted dump,
// a failed listing): that is counted and printed, with the number of changes each phase made.

#include "report_lines.hpp"
#include "sandbox.hpp"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kStableLinks = 300;
constexpr int kStableRoutes = 20;
// Seconds each phase changes its objects; NETINV_CHURN_SECONDS sets more for a measurement.
constexpr int kPhaseSeconds = 6;
// A named namespace costs the kernel far more than an address (a mount, and a cleanup of
// the whole namespace after it); faster than this the phase only measures the kernel.
constexpr int kNamespaceRateLimit = 100;

// $LINKS and $ROUTES stand for kStableLinks and kStableRoutes.
constexpr const char* kStableSetup = R"sh(
ip link set lo up
{
  i=1
  while [ $i -le $LINKS ]; do
    printf 'link add st%d address 02:00:00:00:%02x:%02x type ifb\n' $i $((i / 256)) $((i % 256))
    printf 'address add 10.%d.%d.1/24 dev st%d\n' $((i / 256)) $((i % 256)) $i
    i=$((i + 1))
  done
  echo 'link add rs address 02:00:00:00:bb:01 type ifb'
  echo 'link set rs up'
  echo 'address add 10.249.0.1/16 dev rs'
  i=1
  while [ $i -le $ROUTES ]; do echo "route add 172.31.0.$i/32 dev rs"; i=$((i + 1)); done
  echo 'link add ca type ifb'
  echo 'link add cr type ifb'
  echo 'link set cr up'
  echo 'address add 10.251.0.1/16 dev cr'
  # What the first changes of each phase delete.
  for k in 0 1 2; do
    echo "address add 10.250.0.$((k + 1))/32 dev ca"
    echo "route add 10.252.0.$((k + 1))/32 dev cr"
    echo "netns add cn$k"
    echo "link add ce$k type veth peer name cf$k netns cn$k"
  done
} | ip -batch -
ip netns add stable
ip link add vs address 02:00:00:00:aa:01 type veth peer name ps address 02:00:00:00:aa:02 netns stable
ip link set vs up
ip address add 10.248.0.1/24 dev vs
ip -n stable link set ps up
ip -n stable address add 10.248.0.2/24 dev ps
)sh";

// $0 the tool, $1 the rate, $2 seconds per phase, $3 the namespace rate.
//
// Each phase makes its changes in small batches from the clock: every 10 ms the changes
// due by then (at most a fifth of a second's worth at once) go to one `ip -batch`, whose
// exit status says whether all of them were made, so that the count of changes made is
// exact and a kernel slower than the rate shows as a lower rate, not as a backlog. Links
// are created one by one and deleted ten at a time by group (each delete of a link waits
// for the kernel, and a group shares that wait). The change functions print the commands
// of change n and set `weight` to the changes they make.
constexpr const char* kChurnScript = R"sh(
tool=$0; rate=$1; seconds=$2; namespaceRate=$3
change_addresses() {
  k=$(( ($1 + 1) / 2 + 2 )); weight=1
  if [ $(($1 % 2)) = 1 ]; then verb=add; else verb=del; k=$((k - 3)); fi
  echo "address $verb 10.250.$((k / 250 % 250)).$((k % 250 + 1))/32 dev ca"
}
change_routes() {
  k=$(( ($1 + 1) / 2 + 2 )); weight=1
  if [ $(($1 % 2)) = 1 ]; then verb=add; else verb=del; k=$((k - 3)); fi
  echo "route $verb 10.252.$((k / 250 % 250)).$((k % 250 + 1))/32 dev cr"
}
change_links() {
  if [ $(($1 % 11)) = 0 ]; then
    echo "link del group 9"; weight=10
  else
    echo "link add cl$1 group 9 type ifb"; weight=1
  fi
}
change_namespaces() {
  k=$(( ($1 + 2) / 3 + 2 )); weight=1
  case $(($1 % 3)) in
  1) echo "netns add cn$k" ;;
  2) echo "link add ce$k type veth peer name cf$k netns cn$k" ;;
  0) echo "netns del cn$((k - 3))" ;;
  esac
}
# One phase: $1 the rate, $2 the kind. Writes "CHANGES STATUS" to /run/made.
pace() {
  made=0; n=0; status=0; start=$(date +%s%N); end=$((start + seconds * 1000000000))
  # A kernel that stalls (another test's namespaces being torn down hold its lock) gets
  # up to twice as long again for the first change.
  latest=$((start + 3 * seconds * 1000000000))
  while now=$(date +%s%N); [ $now -lt $end ] || { [ $made = 0 ] && [ $now -lt $latest ]; }; do
    due=$(( (now - start) * $1 / 1000000000 ))
    [ $due -le $((made + $1 / 5 + 1)) ] || due=$((made + $1 / 5 + 1))
    planned=$made
    while [ $planned -lt $due ]; do
      n=$((n + 1)); change_$2 $n; planned=$((planned + weight))
    done >/run/batch
    if [ -s /run/batch ]; then
      ip -batch /run/batch 2>>/run/ip-err || { status=1; break; }
      made=$planned
    fi
    sleep 0.01
  done
  echo "$made $status" >/run/made
}
for kind in addresses links routes namespaces; do
  kindRate=$rate
  [ $kind = namespaces ] && [ $rate -gt $namespaceRate ] && kindRate=$namespaceRate
  rm -f /run/done /run/made /run/ip-err
  start=$(date +%s%N)
  ( pace $kindRate $kind; touch /run/done ) &
  while [ ! -e /run/done ]; do
    "$tool" >/run/out 2>/run/err
    echo "@@run $kind $? $(wc -c </run/out)"
    cat /run/out
    echo "@@err"
    cat /run/err
    echo "@@end"
  done
  wait
  echo "@@loop $kind $kindRate $(cat /run/made) $((($(date +%s%N) - start) / 1000000))"
  cat /run/ip-err 2>/dev/null
  echo "@@end"
done
)sh";

struct ToolRun {
    std::string kind;
    int status = -1;
    std::string out;
    std::string err;
};

struct Loop {
    int rate = 0;
    int changes = 0;
    int ipStatus = -1;
    int milliseconds = 0;
    std::string ipErrors;
};

struct Record {
    std::vector<ToolRun> runs;
    std::map<std::string, Loop> loops;
};

Record readRecord(const std::string& text) {
    Record record;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        char kind[32];
        int status = 0;
        std::size_t bytes = 0;
        Loop loop;
        if (std::sscanf(line.c_str(), "@@run %31s %d %zu", kind, &status, &bytes) == 3) {
            ToolRun run{kind, status, std::string(bytes, '\0'), {}};
            in.read(run.out.data(), static_cast<std::streamsize>(bytes));
            std::getline(in, line); // @@err
            while (std::getline(in, line) && line != "@@end")
                run.err += line + "\n";
            record.runs.push_back(std::move(run));
        } else if (std::sscanf(line.c_str(), "@@loop %31s %d %d %d %d", kind, &loop.rate,
                               &loop.changes, &loop.ipStatus, &loop.milliseconds) == 5) {
            while (std::getline(in, line) && line != "@@end")
                loop.ipErrors += line + "\n";
            record.loops[kind] = loop;
        }
    }
    return record;
}

// Every line the stable topology gives, as pieces that must each appear whole, in the
// order of creation, which is the kernel's order of the link dump.
std::vector<std::string> stablePieces() {
    std::vector<std::string> pieces;
    for (int i = 1; i <= kStableLinks; ++i) {
        char block[96];
        std::snprintf(block, sizeof block,
                      "\nst%d  02:00:00:00:%02x:%02x 1500 DOWN\n   10.%d.%d.1/24\n\n", i, i / 256,
                      i % 256, i / 256, i % 256);
        pieces.emplace_back(block);
    }
    pieces.emplace_back("\nrs  02:00:00:00:bb:01 1500 UP\n   10.249.0.1/16\n\n");
    pieces.emplace_back("\nvs  02:00:00:00:aa:01 1500 UP\n"
                        "   10.248.0.1/24\n"
                        "   Veth interface\n"
                        "   Peer in namespace: stable as ps\n"
                        "      10.248.0.2/24\n"
                        "   Interfaces in namespace: stable\n"
                        "     lo DOWN\n"
                        "     ps UP\n"
                        "        10.248.0.2/24\n"
                        "   Routes in namespace: stable\n"
                        "     10.248.0.0/24  dev ps\n"
                        "\n");
    return pieces;
}

std::vector<std::string> stableRouteLines() {
    std::vector<std::string> lines = {"  10.248.0.0/24  dev vs\n", "  10.249.0.0/16  dev rs\n"};
    for (int i = 1; i <= kStableRoutes; ++i)
        lines.push_back("  172.31.0." + std::to_string(i) + "/32  dev rs\n");
    return lines;
}

// The first stable line a run that exited 0 left out, or empty when it shows them all.
std::string firstMissing(const std::string& out) {
    constexpr std::string_view heading = "\nRoutes in main namespace:\n";
    const auto routes = out.find(heading);
    if (routes == std::string::npos || !out.ends_with("\n\n")) return "the route section";
    const std::string_view links = std::string_view(out).substr(0, routes + 1);
    static const std::vector<std::string> pieces = stablePieces();
    std::size_t from = 0;
    for (const std::string& piece : pieces) {
        from = links.find(piece, from);
        if (from == std::string_view::npos) return piece;
        from += piece.size() - 1; // the next piece starts on this one's last newline
    }
    const std::string_view routeLines = std::string_view(out).substr(routes + heading.size());
    for (const std::string& line : stableRouteLines())
        if (routeLines.find(line) == std::string_view::npos) return line;
    return {};
}

std::string lastLine(std::string_view out) {
    if (out.ends_with('\n')) out.remove_suffix(1);
    const auto start = out.rfind('\n');
    return std::string(start == std::string_view::npos ? out : out.substr(start + 1));
}

// The first line of no known form. Runs repeat most of their lines, so each distinct line
// goes through the pattern once.
std::string unknownLine(const std::string& out) {
    static std::unordered_set<std::string> known;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (known.contains(line)) continue;
        if (!isReportLine(line)) return line;
        known.insert(line);
    }
    return {};
}

constexpr int kSlowestRate = 10; // changes a second

int phaseSeconds() {
    const char* seconds = std::getenv("NETINV_CHURN_SECONDS");
    const int value = seconds != nullptr ? std::atoi(seconds) : 0;
    return value > 0 ? value : kPhaseSeconds;
}

class Churn : public SandboxTestWithParam<int> {
protected:
    Churn()
        : SandboxTestWithParam("it runs the tool as often as it can against a clock, which "
                               "valgrind would slow to a handful of runs") {}
};

TEST_P(Churn, NoRunThatExitsZeroLosesALine) {
    REQUIRE_MACHINE(linkKindMissing("ifb"));
    const int rate = GetParam();
    const int seconds = phaseSeconds();
    SandboxRun sandbox;
    sandbox.setup = "LINKS=" + std::to_string(kStableLinks) +
                    " ROUTES=" + std::to_string(kStableRoutes) + "\n" + kStableSetup;
    sandbox.binary = "/bin/sh";
    sandbox.args = {"-c",
                    kChurnScript,
                    netinvBinary(),
                    std::to_string(rate),
                    std::to_string(seconds),
                    std::to_string(kNamespaceRateLimit)};
    sandbox.leakCheck = false;
    // Four phases, each of which may wait for a stalled kernel, and the last run of each.
    sandbox.timeoutSeconds = 12 * seconds + 30;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut) << "a phase or a run hung";
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const Record record = readRecord(result.out);
    for (const char* kind : {"addresses", "links", "routes", "namespaces"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(record.loops.contains(kind)) << "the phase did not end";
        const Loop& loop = record.loops.at(kind);
        // ip -batch stops at the first change it cannot make and then exits 1.
        EXPECT_EQ(loop.ipStatus, 0) << loop.ipErrors;
        EXPECT_EQ(loop.ipErrors, "");
        // The rate falls short where the kernel cannot keep up, or stalls for a while.
        EXPECT_GT(loop.changes, 0) << "the phase made no change";

        int runs = 0, silentLoss = 0, failed = 0, errorLine = 0;
        std::string firstLoss;
        std::map<std::string, int> errorLines;
        for (const ToolRun& run : record.runs) {
            if (run.kind != kind) continue;
            ++runs;
            const std::string which =
                "run " + std::to_string(runs) + ", exit status " + std::to_string(run.status);
            EXPECT_EQ(run.err, "") << which;
            EXPECT_EQ(unknownLine(run.out), "") << which << ": a line of no known form\n"
                                                << run.out;
            if (run.status == 0) {
                const std::string missing = firstMissing(run.out);
                if (!missing.empty() && firstLoss.empty())
                    firstLoss = which + " lacks [" + missing + "]\n" + run.out;
                silentLoss += missing.empty() ? 0 : 1;
            } else {
                EXPECT_EQ(run.status, 1) << which << "\n" << run.out;
                ++failed;
                if (const std::string last = lastLine(run.out); isErrorLine(last)) {
                    ++errorLine;
                    ++errorLines[last];
                }
            }
        }
        EXPECT_EQ(silentLoss, 0) << "runs that exited 0 with lines missing, the first: "
                                 << firstLoss;
        EXPECT_GT(runs, 0) << "no run during the phase";
        // At the slowest rate most runs meet no change at all; where none exits 0 the phase
        // proves nothing about silent loss (a tool that always exits 1 would pass it).
        if (rate == kSlowestRate) {
            EXPECT_GT(runs - failed, 0) << "no run exited 0 at " << rate << " changes a second";
        }
        std::printf("churn %s at %d/s: %d changes in %.1f s (%.0f/s); %d runs, %d exited 0 "
                    "with lines missing, %d exited 1 (%d of them ended by an error line)\n",
                    kind, loop.rate, loop.changes, loop.milliseconds / 1000.0,
                    loop.changes * 1000.0 / std::max(loop.milliseconds, 1), runs, silentLoss,
                    failed, errorLine);
        for (const auto& [line, count] : errorLines)
            std::printf("churn %s at %d/s: %d x %s\n", kind, loop.rate, count, line.c_str());
        RecordProperty(std::string(kind) + "_runs", runs);
        RecordProperty(std::string(kind) + "_silent_loss", silentLoss);
        RecordProperty(std::string(kind) + "_exit_1", failed);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Churn, testing::Values(kSlowestRate, 100, 1000),
                         [](const auto& info) { return std::to_string(info.param) + "PerSecond"; });

} // namespace
