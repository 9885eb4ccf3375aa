// Running out of memory: the unsanitized build (a sanitizer reserves far more address space
// than any limit that would make the tool fail) under a falling RLIMIT_AS, with 2000 links
// whose dump takes a few MiB. Each limit must end in the whole report, or in the links
// error line with status 1; never in an abort.

#include "sandbox.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLinks = 2000;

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

// $1 the tool. One record per limit, from 4 MiB (below what the loader needs) up.
constexpr const char* kSweep = R"sh(
tool=$1
mb=4
while [ $mb -le 32 ]; do
  prlimit --as=$((mb * 1048576)) "$tool" >/run/out 2>/run/err
  echo "@@run $mb $? $(wc -c </run/out) $(wc -c </run/err)"
  cat /run/out
  mb=$((mb + 1))
done
)sh";

struct LimitRun {
    int mebibytes = 0;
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
        if (std::sscanf(line.c_str(), "@@run %d %d %zu %zu", &run.mebibytes, &run.status, &outBytes,
                        &run.errBytes) != 4)
            continue;
        run.out.resize(outBytes);
        in.read(run.out.data(), static_cast<std::streamsize>(outBytes));
        runs.push_back(std::move(run));
    }
    return runs;
}

TEST(OutOfMemory, EveryLimitGivesTheReportOrTheErrorLineAndNeverAborts) {
    REQUIRE_SANDBOX();
    SandboxRun sandbox;
    sandbox.binary = "/bin/sh";
    if (::access(NETINV_PLAIN_BINARY, X_OK) != 0)
        GTEST_SKIP() << "the unsanitized build is out of reach: " << NETINV_PLAIN_BINARY;
    sandbox.args = {"-c", kSweep, "sweep", NETINV_PLAIN_BINARY};
    sandbox.setup = bridgesSetup();
    sandbox.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    sandbox.timeoutSeconds = 100;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut);

    const std::string report = fullReport();
    const std::vector<LimitRun> runs = splitRuns(result.out);
    ASSERT_EQ(runs.size(), 29u) << result.out.substr(0, 2000);
    int errorLines = 0;
    int wholeReports = 0;
    for (const LimitRun& run : runs) {
        SCOPED_TRACE("RLIMIT_AS " + std::to_string(run.mebibytes) + " MiB, status " +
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

} // namespace
