// Running out of memory: the unsanitized build (a sanitizer reserves far more address space
// than any limit that would make the tool fail) under a rising RLIMIT_AS, with 600 links
// whose dump takes a few MiB. Each limit must end in the whole report, or in the links
// error line with status 1; never in an abort.

#include "sandbox.hpp"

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

// $1 the tool. One record per limit, in steps of 512 KiB from 4 MiB (below what the loader
// needs) to 20 MiB (more than the whole report needs).
constexpr int kSteps = 33;
constexpr const char* kSweep = R"sh(
tool=$1
kib=4096
while [ $kib -le 20480 ]; do
  prlimit --as=$((kib * 1024)) "$tool" >/run/out 2>/run/err
  echo "@@run $kib $? $(wc -c </run/out) $(wc -c </run/err)"
  cat /run/out
  kib=$((kib + 512))
done
)sh";

struct LimitRun {
    int kibibytes = 0;
    int status = -1;
    std::string out;
    std::size_t errBytes = 0;
};

std::vector<LimitRun> splitRuns(const std::string& text) {
    std::vector<LimitRun> runs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        LimitRun run;
        std::size_t outBytes = 0;
        if (std::sscanf(line.c_str(), "@@run %d %d %zu %zu", &run.kibibytes, &run.status, &outBytes,
                        &run.errBytes) != 4)
            continue;
        run.out.resize(outBytes);
        in.read(run.out.data(), static_cast<std::streamsize>(outBytes));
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
    if (::access(NETINV_PLAIN_BINARY, X_OK) != 0)
        GTEST_SKIP() << "the unsanitized build is out of reach: " << NETINV_PLAIN_BINARY;
    sandbox.args = {"-c", kSweep, "sweep", NETINV_PLAIN_BINARY};
    sandbox.setup = bridgesSetup();
    sandbox.timeoutSeconds = 90;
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
        EXPECT_EQ(run.errBytes, 0u);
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

// The library preloaded into the unsanitized tool that makes every allocation fail from a
// chosen write to standard output on: NETINV_E2E_REFUSE_ALLOCATIONS when set, else the one
// built beside the tests.
std::string refuseAllocations() {
    const char* overridden = std::getenv("NETINV_E2E_REFUSE_ALLOCATIONS");
    return overridden != nullptr && *overridden != '\0' ? overridden : NETINV_REFUSE_ALLOCATIONS;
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
