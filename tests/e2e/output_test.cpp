// Standard output gets every byte of the report or the run says it did not: status 1 and
// one line on standard error. Standard descriptors closed at start are never taken by a
// descriptor of the tool's own.
#include "sandbox.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Four stretches of output, each written before the next query: "lo" before its address
// dump, the rest of lo and br0's line before br0's, the heading before the route dump, the
// route line and the closing blank line at the end.
constexpr const char* kSetup = "ip link set lo up\n"
                               "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
                               "ip addr add 10.1.0.1/24 dev br0\n"
                               "ip link set br0 up\n";
constexpr const char* kFirstStretch = "lo   65536 UP\n";
constexpr const char* kReport = "lo   65536 UP\n"
                                "   127.0.0.1/8\n"
                                "\n"
                                "br0  02:00:00:00:00:01 1500 UP\n"
                                "   10.1.0.1/24\n"
                                "\n"
                                "Routes in main namespace:\n"
                                "  10.1.0.0/24  dev br0\n"
                                "\n";

// Setup that leaves no /dev/null to open, so that a closed stream is held by an eventfd. The
// case's own /dev/shm, which holds the tool when the build tree lies there, is moved aside
// and back onto the empty /dev.
constexpr const char* kNoDevNull = "mkdir /run/shm && mount --move /dev/shm /run/shm\n"
                                   "mount -t tmpfs none /dev\n"
                                   "mkdir /dev/shm && mount --move /run/shm /dev/shm\n";

struct WriteCase {
    const char* name;
    bool noDevNull;
    // Shell redirections of the tool's streams, or empty for the harness's pipes.
    const char* redirections;
    // The system call strace makes fail, which of its calls, and with which error; or none.
    const char* injectedCall;
    int injectedWhen;
    const char* injectedError;
    const char* expectedOut;
    const char* expectedErr;
    int expectedStatus;
    // The error of the first poll on the stream after the injected call, or none.
    const char* pollError = nullptr;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class Writes : public SandboxTestWithParam<WriteCase> {
protected:
    Writes()
        : SandboxTestWithParam("strace would trace valgrind, and redirections would be "
                               "valgrind's descriptors, not the tool's") {}
};

TEST_P(Writes, DeliverEverythingOrEndWithOneErrorLine) {
    const WriteCase& c = GetParam();
    SandboxRun run;
    run.setup = std::string(kSetup) + (c.noDevNull ? kNoDevNull : "");
    run.leakCheck = false;
    if (c.injectedCall != nullptr) {
        REQUIRE_TOOL(strace, "strace");
        const std::string call = c.injectedCall;
        run.wrapper = {strace, "-f",
                       // Not /dev/null: where it is hidden, strace would create it as a file.
                       "-o", "/run/trace", "-e", "trace=" + call + (c.pollError ? ",poll" : ""),
                       "-e",
                       "inject=" + call + ":error=" + c.injectedError +
                           ":when=" + std::to_string(c.injectedWhen)};
        if (c.pollError != nullptr)
            run.wrapper.insert(run.wrapper.end(),
                               {"-e", std::string("inject=poll:error=") + c.pollError + ":when=1"});
    }
    if (*c.redirections != '\0') {
        // The shell closes or redirects the streams, then becomes the tool.
        for (const char* word : {"/bin/sh", "-c"})
            run.wrapper.emplace_back(word);
        run.wrapper.push_back(std::string("exec \"$0\" ") + c.redirections);
    }
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, c.expectedOut);
    EXPECT_EQ(result.err, c.expectedErr);
    EXPECT_EQ(result.signal, 0) << describe(result);
    EXPECT_FALSE(result.timedOut) << describe(result);
    EXPECT_EQ(result.exitStatus, c.expectedStatus) << describe(result);
}

const WriteCase kWriteCases[] = {
    {"DeviceFull", false, ">/dev/full", nullptr, 0, nullptr, "",
     "netinv: write error: no space left on device\n", 1},
    {"StandardOutputClosed", false, ">&-", nullptr, 0, nullptr, "",
     "netinv: write error: bad file descriptor\n", 1},
    {"StandardOutputOpenOnlyForReading", false, "1</dev/null", nullptr, 0, nullptr, "",
     "netinv: write error: bad file descriptor\n", 1},
    // Where standard error is closed too, the status alone tells.
    {"DeviceFullAndStandardErrorClosed", false, ">/dev/full 2>&-", nullptr, 0, nullptr, "", "", 1},
    {"AllThreeClosed", false, "<&- >&- 2>&-", nullptr, 0, nullptr, "", "", 1},
    {"StandardInputClosed", false, "<&-", nullptr, 0, nullptr, kReport, "", 0},
    // The second stretch fails: the first is out, nothing after it is tried.
    {"InputOutputError", false, "", "write", 2, "EIO", kFirstStretch,
     "netinv: write error: input/output error\n", 1},
    {"NoSpaceLeft", false, "", "write", 2, "ENOSPC", kFirstStretch,
     "netinv: write error: no space left on device\n", 1},
    {"InterruptedWriteIsTriedAgain", false, "", "write", 2, "EINTR", kReport, "", 0},
    {"WriteThatWouldBlockWaitsForRoom", false, "", "write", 2, "EAGAIN", kReport, "", 0},
    // The wait for room interrupted is waited again, not taken for the end of the output.
    {"InterruptedWaitForRoomIsWaitedAgain", false, "", "write", 2, "EAGAIN", kReport, "", 0,
     "EINTR"},
    // Without /dev/null an eventfd holds the number.
    {"NoDevNullStandardInputClosed", true, "<&-", nullptr, 0, nullptr, kReport, "", 0},
    {"NoDevNullStandardOutputClosed", true, ">&-", nullptr, 0, nullptr, "",
     "netinv: write error: bad file descriptor\n", 1},
    // Nothing can hold it: the run ends before it opens anything.
    {"NothingCanHoldAClosedStream", true, "<&-", "eventfd2", 1, "EMFILE", "",
     "netinv: write error: too many open files\n", 1},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, Writes, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// $0 the tool, $1 strace, $2 the error its one close of /run/report gets (strace -P: only
// calls on that path are traced and failed), or "none". The shell opens the file before
// strace starts and shows what reached it afterwards.
constexpr const char* kClosedReportScript = R"sh(
tool=$0; strace=$1; error=$2
if [ "$error" = none ]; then
  "$strace" -o /run/trace -P /run/report -e trace=close "$tool" >/run/report
else
  "$strace" -o /run/trace -P /run/report -e trace=close \
    -e inject=close:error="$error":when=1 "$tool" >/run/report
fi
status=$?
cat /run/report
# The closes of the report's file strace saw, and how many of them it failed.
echo "$(grep -c "^close(1)" /run/trace) closed, $(grep -c "(INJECTED)$" /run/trace) failed" >&2
exit $status
)sh";

// A file system that commits writes later (a network one, FUSE) may report their failure
// only when the file is closed: that is a write error too. Standard output is closed once,
// after everything is written, so a close that fails loses nothing of the report.
class ClosedReport : public SandboxTest {
protected:
    ClosedReport() : SandboxTest(kTracedByStrace) {}
};

TEST_F(ClosedReport, FailureToCloseStandardOutputIsAWriteError) {
    REQUIRE_TOOL(strace, "strace");
    const struct {
        const char* error;
        const char* err;
        int status;
    } cases[] = {
        {"none", "1 closed, 0 failed\n", 0},
        {"EIO", "netinv: write error: input/output error\n1 closed, 1 failed\n", 1},
        {"ENOSPC", "netinv: write error: no space left on device\n1 closed, 1 failed\n", 1},
        // Linux has closed the descriptor, but whether the file took the report is not known.
        {"EINTR", "netinv: write error: interrupted system call\n1 closed, 1 failed\n", 1},
    };
    for (const auto& c : cases) {
        SandboxRun run;
        run.setup = kSetup;
        run.leakCheck = false;
        run.binary = "/bin/sh";
        run.args = {"-c", kClosedReportScript, netinvBinary(), strace, c.error};
        const SandboxResult result = runInSandbox(run);
        ASSERT_TRUE(result.ready) << describe(result);
        EXPECT_EQ(result.out, kReport) << c.error << describe(result);
        EXPECT_EQ(result.err, c.err) << c.error << describe(result);
        EXPECT_EQ(result.exitStatus, c.status) << c.error << describe(result);
    }
}

constexpr int kSlowReaderLinks = 300;
constexpr int kLongStretchAddresses = 800;

// $0 the tool, $1 strace, $2 perl. The tool's standard output is a pipe of one page whose write end
// is non-blocking, and which a page of dots fills before the tool starts: its first write
// cannot but find the pipe full. The reader waits until strace's record shows that write
// refused (EAGAIN), then takes the dots and the report, 256 bytes at a time, and passes them
// on. strace records the tool's writes and polls in /run/trace, which goes to standard
// error at the end.
constexpr const char* kSlowReaderScript = R"sh(
tool=$0; strace=$1; perl=$2
{
  "$perl" -MFcntl -e '
    fcntl(STDOUT, 1031, 4096) == 4096 or die "F_SETPIPE_SZ: $!";   # F_SETPIPE_SZ
    my $flags = fcntl(STDOUT, F_GETFL, 0) or die "F_GETFL: $!";
    fcntl(STDOUT, F_SETFL, $flags | O_NONBLOCK) or die "F_SETFL: $!";
    syswrite(STDOUT, "." x 4096) == 4096 or die "filling the pipe: $!";
    exec @ARGV or die "exec: $!"' "$strace" -o /run/trace -e trace=write,poll "$tool"
  echo $? >/run/status
} | {
  until grep -q "^write(1, .* = -1 EAGAIN" /run/trace 2>/dev/null; do sleep 0.01; done
  while [ "$(dd bs=256 count=1 status=none | tee -a /run/got | wc -c)" -gt 0 ]; do :; done
}
cat /run/got
cat /run/trace >&2
exit "$(cat /run/status)"
)sh";

// Many links with one address each: every stretch of output is short.
std::string manyLinksSetup() {
    return "for i in $(seq 1 " + std::to_string(kSlowReaderLinks) + "); do\n" +
           R"(  printf 'link add br%d address 02:00:00:00:%02x:%02x type bridge\n' $i $((i / 256)) $((i % 256))
  printf 'addr add 10.%d.%d.1/24 dev br%d\n' $((i / 256)) $((i % 256)) $i
done | ip -batch -
)";
}

std::string manyLinksReport() {
    std::string report = "lo   65536 DOWN\n\n";
    for (int i = 1; i <= kSlowReaderLinks; ++i) {
        char block[96];
        std::snprintf(block, sizeof block,
                      "br%d  02:00:00:00:%02x:%02x 1500 DOWN\n   10.%d.%d.1/24\n\n", i, i / 256,
                      i % 256, i / 256, i % 256);
        report += block;
    }
    return report + "Routes in main namespace:\n\n";
}

// One link with many addresses: its lines go out in one write of more than a page, which a
// pipe of one page takes only in part. (/32, so that they add no routes to the main table.)
std::string longStretchSetup() {
    return "ip link add br0 address 02:00:00:00:00:01 type bridge\n"
           "for i in $(seq 1 " +
           std::to_string(kLongStretchAddresses) +
           "); do\n"
           "  printf 'addr add 10.9.%d.%d/32 dev br0\\n' $((i / 256)) $((i % 256))\n"
           "done | ip -batch -\n";
}

std::string longStretchReport() {
    std::string report = "lo   65536 DOWN\n\nbr0  02:00:00:00:00:01 1500 DOWN\n";
    for (int i = 1; i <= kLongStretchAddresses; ++i)
        report += "   10.9." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "/32\n";
    return report + "\nRoutes in main namespace:\n\n";
}

int countLines(const std::string& record, const std::string& part) {
    int count = 0;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// strace's lines for writes to standard output that took fewer bytes than they were given:
// `write(1, "..."..., 5412) = 4096`.
int shortWrites(const std::string& record) {
    int count = 0;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) {
        long given = 0;
        long taken = 0;
        const auto close = line.rfind(") = ");
        const auto comma = line.rfind(", ", close);
        if (!line.starts_with("write(1, ") || close == std::string::npos ||
            comma == std::string::npos ||
            std::sscanf(line.c_str() + comma, ", %ld) = %ld", &given, &taken) != 2)
            continue;
        count += taken > 0 && taken < given ? 1 : 0;
    }
    return count;
}

struct SlowReaderCase {
    const char* name;
    std::string (*setup)();
    std::string (*report)();
    // Whether the case is about a write the pipe takes only in part.
    bool shortWrite;
};

void PrintTo(const SlowReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class SlowReader : public SandboxTestWithParam<SlowReaderCase> {
protected:
    SlowReader() : SandboxTestWithParam(kTracedByStrace) {}
};

TEST_P(SlowReader, OfANonBlockingPipeGetsEveryByte) {
    REQUIRE_TOOL(strace, "strace");
    // perl sets the pipe's size and its non-blocking flag, which no shell can.
    REQUIRE_TOOL(perl, "perl");
    const SlowReaderCase& c = GetParam();
    SandboxRun run;
    run.setup = c.setup();
    run.leakCheck = false;
    run.binary = "/bin/sh";
    run.args = {"-c", kSlowReaderScript, netinvBinary(), strace, perl};
    run.timeoutSeconds = 60;
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    const std::string expected = std::string(4096, '.') + c.report();
    ASSERT_GT(expected.size(), 3u * 4096) << "the report must overflow the pipe several times";
    EXPECT_EQ(result.out.size(), expected.size());
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    // The case proves something only if the pipe was full when the tool wrote to it: the
    // reader only starts after this line, so it is there on any machine.
    EXPECT_GT(countLines(result.err, "= -1 EAGAIN"), 0) << result.err;
    EXPECT_GT(countLines(result.err, "poll([{fd=1, events=POLLOUT}]"), 0) << result.err;
    // A write of more than a page into a pipe of one page is always taken in part.
    if (c.shortWrite) {
        EXPECT_GT(shortWrites(result.err), 0) << result.err;
    }
    EXPECT_EQ(countLines(result.err, "write(2, "), 0) << result.err;
}

const SlowReaderCase kSlowReaderCases[] = {
    {"ManyShortStretches", manyLinksSetup, manyLinksReport, false},
    {"AStretchLongerThanThePipe", longStretchSetup, longStretchReport, true},
};

INSTANTIATE_TEST_SUITE_P(SlowReaders, SlowReader, testing::ValuesIn(kSlowReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
