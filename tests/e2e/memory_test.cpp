// Running out of memory: the unsanitized build (a sanitizer reserves far more address space
// than any limit that would make the tool fail) under a rising RLIMIT_AS, with 600 links
// whose dump takes a few MiB, and under RLIMIT_AS and RLIMIT_DATA page by page from the least
// that starts the process. Each limit must end in the whole report, or in an error line or a
// cut report with status 1; never in an abort.

#include "blue_topology.hpp"
#include "sandbox.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLinks = 600;

// Bridges, since the kernel makes them cheaply, with fixed hardware addresses so that the
// report is known byte for byte.
std::string bridgesSetup() {
    return "i=1\n"
           "while [ $i -le " +
           std::to_string(kLinks) +
           " ]; do\n"
           "  printf 'link add br%d address 02:00:00:00:%02x:%02x type bridge\\n' "
           "$i $((i / 256)) $((i % 256))\n"
           "  i=$((i + 1))\n"
           "done | ip -batch -\n";
}

std::string fullReport() {
    std::string report = "lo   65536 DOWN\n\n";
    for (int i = 1; i <= kLinks; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "br%d  02:00:00:00:%02x:%02x 1500 DOWN\n\n", i, i / 256,
                      i % 256);
        report += line;
    }
    return report + "Routes in main namespace:\n\n";
}

// One run of the tool ($tool) under one limit ($1: as or data, $2 KiB): a record line, then
// the run's standard output and standard error.
constexpr const char* kLimitedRun = R"sh(
tool=$1
limited() {
  prlimit --$1=$(($2 * 1024)) "$tool" >/run/out 2>/run/err
  status=$?
  echo "@@run $1 $2 $status $(wc -c </run/out) $(wc -c </run/err)"
  cat /run/out /run/err
}
)sh";

// One record per limit, in steps of 512 KiB from 4 MiB (below what the loader needs) to
// 20 MiB (more than the whole report needs).
constexpr int kSteps = 33;
const std::string kSweep = std::string(kLimitedRun) + R"sh(
kib=4096
while [ $kib -le 20480 ]; do
  limited as $kib
  kib=$((kib + 512))
done
)sh";

struct LimitRun {
    std::string limit; // as or data
    int kibibytes = 0;
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<LimitRun> splitRuns(const std::string& text) {
    std::vector<LimitRun> runs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        LimitRun run;
        char limit[16] = {};
        std::size_t outBytes = 0;
        std::size_t errBytes = 0;
        if (std::sscanf(line.c_str(), "@@run %15s %d %d %zu %zu", limit, &run.kibibytes,
                        &run.status, &outBytes, &errBytes) != 5)
            continue;
        run.limit = limit;
        run.out.resize(outBytes);
        in.read(run.out.data(), static_cast<std::streamsize>(outBytes));
        run.err.resize(errBytes);
        in.read(run.err.data(), static_cast<std::streamsize>(errBytes));
        runs.push_back(std::move(run));
    }
    return runs;
}

class OutOfMemory : public SandboxTest {
protected:
    OutOfMemory()
        : SandboxTest("it runs the unsanitized build itself, under an address-space limit that "
                      "valgrind would not fit in") {}
};

TEST_F(OutOfMemory, EveryLimitGivesTheReportOrTheErrorLineAndNeverAborts) {
    SandboxRun sandbox;
    sandbox.binary = "/bin/sh";
    if (::access(netinvPlainBinary().c_str(), X_OK) != 0)
        GTEST_SKIP() << "the unsanitized build is out of reach: " << netinvPlainBinary();
    sandbox.args = {"-c", kSweep, "sweep", netinvPlainBinary()};
    sandbox.setup = bridgesSetup();
    sandbox.timeoutSeconds = 200;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut);

    const std::string report = fullReport();
    const std::vector<LimitRun> runs = splitRuns(result.out);
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kSteps)) << result.out.substr(0, 2000);
    int errorLines = 0;
    int wholeReports = 0;
    for (const LimitRun& run : runs) {
        SCOPED_TRACE("RLIMIT_AS " + std::to_string(run.kibibytes) + " KiB, status " +
                     std::to_string(run.status) + "\n" + run.out.substr(0, 500));
        if (run.status == 127) {
            // The loader could not map the C library: the tool never ran.
            EXPECT_EQ(run.out, "");
            continue;
        }
        EXPECT_EQ(run.err, "");
        if (run.status == 1) {
            EXPECT_EQ(run.out, "Error listing links: cannot allocate memory\n");
            ++errorLines;
        } else {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(run.out == report) << "not the whole report";
            ++wholeReports;
        }
    }
    EXPECT_GT(errorLines, 0) << "no limit made the link dump run out of memory";
    EXPECT_GT(wholeReports, 0) << "no limit was enough for the whole report";
}

// The whole report of the blue topology, every query of a run included.
const std::string kBlueReport = kBlueHead + kBlueFound +
                                "\n"
                                "Routes in main namespace:\n"
                                "  10.200.1.0/24  dev veth0\n"
                                "\n";

// The lines a run that lost some may print in place of what it lost.
const std::string kInPlaceOfLost[] = {"   Could not scan netns dir",
                                      "   Peer not found \xe2\x80\x94 may be deleted or hidden"};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a run with status 1 may print: the report's lines in its order with some left out (or
// said to be lost), the last perhaps cut short where memory ran out between two queries
// (what was pending goes out), or followed by one error line of memory running out.
bool isCutReport(const std::string& out) {
    std::vector<std::string> lines = linesOf(out);
    std::string cut;
    if (!out.empty() && !out.ends_with('\n')) {
        cut = lines.back();
        lines.pop_back();
    } else if (!lines.empty() && lines.back().starts_with("Error ") &&
               lines.back().ends_with(": cannot allocate memory")) {
        lines.pop_back();
    }
    const std::vector<std::string> report = linesOf(kBlueReport);
    std::size_t next = 0;
    for (const std::string& line : lines) {
        if (std::ranges::find(kInPlaceOfLost, line) != std::end(kInPlaceOfLost)) continue;
        while (next < report.size() && report[next] != line)
            ++next;
        if (next == report.size()) return false;
        ++next;
    }
    return cut.empty() ||
           std::any_of(report.begin() + static_cast<std::ptrdiff_t>(next), report.end(),
                       [&cut](const std::string& line) { return line.starts_with(cut); });
}

// The whole report and status 0, or an error line or a cut report with status 1, and nothing
// on standard error but the write-error line; never a signal (a status above 128 is the
// shell's word for one). Whether the run failed.
bool expectReportOrCut(const LimitRun& run) {
    SCOPED_TRACE(run.limit + " " + std::to_string(run.kibibytes) + ", status " +
                 std::to_string(run.status) + "\n--- stdout ---\n" + run.out.substr(0, 800) +
                 "\n--- stderr ---\n" + run.err.substr(0, 400));
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "neither exited with 0 nor with 1";
    if (run.status == 0) {
        EXPECT_TRUE(run.out == kBlueReport) << "status 0 without the whole report";
        EXPECT_EQ(run.err, "");
        return false;
    }
    EXPECT_TRUE(isCutReport(run.out)) << "neither an error line nor a cut report";
    EXPECT_THAT(run.err, testing::AnyOf("", testing::StartsWith("netinv: write error: ")));
    EXPECT_EQ(std::ranges::count(run.err, '\n'), run.err.empty() ? 0 : 1);
    return true;
}

// One limit: up from nothing in coarse steps until a run gives the whole report, then in fine
// steps from the last coarse one that could not start the process to the first that gives
// the whole report, fine enough that no window between the loader's need and the report's
// is stepped over.
struct SweptLimit {
    std::string name; // prlimit's
    int coarse;       // KiB
    int fine;         // KiB
};

void PrintTo(const SweptLimit& limit, std::ostream* os) {
    *os << limit.name;
}

std::string stepSweep(const SweptLimit& limit) {
    return std::string(kLimitedRun) + "limit=" + limit.name +
           " coarse=" + std::to_string(limit.coarse) + " fine=" + std::to_string(limit.fine) +
           R"sh(
kib=0 unstarted=0
while :; do
  kib=$((kib + coarse))
  limited $limit $kib
  [ $status = 127 ] && unstarted=$kib
  [ $status = 0 ] || [ $kib -ge 65536 ] && break
done
at=$unstarted
while [ $at -lt $kib ]; do
  limited $limit $at
  [ $status = 0 ] && break
  at=$((at + fine))
done
)sh";
}

class OutOfMemoryStepByStep : public SandboxTestWithParam<SweptLimit> {
protected:
    OutOfMemoryStepByStep()
        : SandboxTestWithParam("it runs the unsanitized build itself, under limits that valgrind "
                               "would not fit in") {}
};

TEST_P(OutOfMemoryStepByStep, EveryStepGivesTheReportOrAnErrorAndNeverASignal) {
    const auto& [limit, coarse, fine] = GetParam();
    if (::access(netinvPlainBinary().c_str(), X_OK) != 0)
        GTEST_SKIP() << "the unsanitized build is out of reach: " << netinvPlainBinary();
    SandboxRun sandbox;
    sandbox.binary = "/bin/sh";
    sandbox.args = {"-c", stepSweep(GetParam()), "sweep", netinvPlainBinary()};
    sandbox.setup = kBlueTopology;
    sandbox.timeoutSeconds = 200;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitStatus, 0) << describe(result).substr(0, 2000);

    // The least limit that starts the process: below it the loader could not map what it
    // needs (status 127, its own complaint on standard error).
    const std::vector<LimitRun> runs = splitRuns(result.out);
    int start = 0;
    int whole = 0;
    std::vector<int> stepped;
    for (const LimitRun& run : runs) {
        stepped.push_back(run.kibibytes);
        if (run.status == 127) start = std::max(start, run.kibibytes + fine);
        if (run.status == 0 && (whole == 0 || run.kibibytes < whole)) whole = run.kibibytes;
    }
    ASSERT_GT(whole, 0) << "no limit gave the whole report";
    ASSERT_GT(start, fine) << "no limit was too small to start the process";
    std::ranges::sort(stepped);
    for (int kib = start; kib < whole; kib += fine)
        EXPECT_TRUE(std::ranges::binary_search(stepped, kib)) << kib << " KiB not tried";

    int failed = 0;
    for (const LimitRun& run : runs)
        if (run.kibibytes >= start) failed += expectReportOrCut(run);
    EXPECT_GT(failed, 0) << "no limit made the run fail";
}

// The address space holds the mapped files as well, so its windows are wider.
const SweptLimit kSweptLimits[] = {{"as", 64, 8}, {"data", 32, 4}};

INSTANTIATE_TEST_SUITE_P(OutOfMemory, OutOfMemoryStepByStep, testing::ValuesIn(kSweptLimits),
                         [](const auto& info) { return info.param.name; });

// The library preloaded into the unsanitized tool that makes every allocation fail from a
// chosen write to standard output on: NETINV_E2E_REFUSE_ALLOCATIONS when set, else the one
// built beside the tests.
std::string refuseAllocations() {
    return suiteBinary(kRefuseAllocations);
}

// $1 the tool, $2 the library. Allocations refused from the first on, then from the second
// on, and so on until a run makes fewer allocations than it would have refused: every
// allocation of a run is once the one where memory runs out, those the C library makes for
// itself included.
constexpr const char* kEveryAllocation = R"sh(
tool=$1 library=$2
n=1
while [ $n -le 10000 ]; do
  LD_PRELOAD=$library NETINV_REFUSE_FROM=$n NETINV_REFUSE_MARK=/run/mark "$tool" >/run/out 2>/run/err
  status=$?
  echo "@@run allocation $n $status $(wc -c </run/out) $(wc -c </run/err)"
  cat /run/out /run/err
  mark=$(cat /run/mark 2>/dev/null)
  rm -f /run/mark
  [ "$mark" = "refused 0 allocations" ] && exit 0
  n=$((n + 1))
done
exit 1
)sh";

TEST_F(OutOfMemory, EveryAllocationThatFailsFirstGivesAnErrorOrACutReportAndNeverASignal) {
    for (const std::string& file : {netinvPlainBinary(), refuseAllocations()})
        if (::access(file.c_str(), R_OK) != 0) GTEST_SKIP() << "out of reach: " << file;
    SandboxRun sandbox;
    sandbox.binary = "/bin/sh";
    sandbox.args = {"-c", kEveryAllocation, "sweep", netinvPlainBinary(), refuseAllocations()};
    sandbox.setup = kBlueTopology;
    sandbox.timeoutSeconds = 200;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_EQ(result.exitStatus, 0) << "no run made fewer allocations than refused\n"
                                    << describe(result).substr(0, 2000);

    const std::vector<LimitRun> runs = splitRuns(result.out);
    ASSERT_GE(runs.size(), 2u) << result.out.substr(0, 2000);
    int failed = 0;
    for (const LimitRun& run : runs)
        failed += expectReportOrCut(run);
    EXPECT_GT(failed, 0) << "no refused allocation made the run fail";
    EXPECT_EQ(runs.back().status, 0) << "the run that was refused nothing did not succeed";
}

// $0 the tool, $1 the library, $2 when allocations start failing, $3 where standard output
// goes. The tool's standard error is the run's; its output, then the library's mark.
constexpr const char* kRefusing = R"sh(
LD_PRELOAD=$1 NETINV_REFUSE_FROM=$2 NETINV_REFUSE_MARK=/run/mark "$0" >"$3"
status=$?
[ "$3" = /dev/full ] || cat "$3"
cat /run/mark 2>/dev/null || echo "no mark: the run did not exit normally"
exit $status
)sh";

struct RefusedCase {
    const char* name;
    const char* from;   // NETINV_REFUSE_FROM
    const char* output; // the tool's standard output
    const char* expectedOut;
    const char* expectedErr;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class MemoryRunsOut : public SandboxTestWithParam<RefusedCase> {
protected:
    MemoryRunsOut()
        : SandboxTestWithParam("it runs the unsanitized build itself, with an allocator that "
                               "valgrind would replace") {}
};

// Memory that runs out for good at a known point: the run stops or goes on without output
// as its rules say, and ends with status 1, never with an abort.
TEST_P(MemoryRunsOut, TheRunEndsWithStatusOne) {
    const RefusedCase& c = GetParam();
    for (const std::string& file : {netinvPlainBinary(), refuseAllocations()})
        if (::access(file.c_str(), R_OK) != 0) GTEST_SKIP() << "out of reach: " << file;
    SandboxRun sandbox;
    sandbox.binary = "/bin/sh";
    sandbox.args = {"-c", kRefusing, netinvPlainBinary(), refuseAllocations(), c.from, c.output};
    sandbox.setup = "ip link set lo up\n";
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    // The mark shows that allocations did fail, and that the tool exited rather than aborted.
    EXPECT_EQ(result.out.substr(0, result.out.rfind("refused ")), c.expectedOut)
        << describe(result);
    EXPECT_THAT(result.out, testing::ContainsRegex("refused [1-9][0-9]* allocations\n$"))
        << describe(result);
    EXPECT_EQ(result.err, c.expectedErr);
    EXPECT_EQ(result.signal, 0) << describe(result);
    EXPECT_EQ(result.exitStatus, 1) << describe(result);
}

const RefusedCase kRefusedCases[] = {
    // What was printed before goes out; main ends the run when the next query cannot even
    // make its failure.
    {"AfterTheFirstStretch", "first-output", "/run/out", "lo   65536 UP\n", ""},
    // The write-error line's text is the C library's then, and still one whole line.
    {"AtTheWriteErrorLine", "failed-output", "/dev/full", "",
     "netinv: write error: no space left on device\n"},
};

INSTANTIATE_TEST_SUITE_P(OutOfMemory, MemoryRunsOut, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
