// The two failures that end the report early: one line on standard output, exit status 1.
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct EarlyExitCase {
    const char* name;
    const char* setup;
    std::vector<std::string> wrapper;
    const char* expected;
};

void PrintTo(const EarlyExitCase& c, std::ostream* os) {
    *os << c.name;
}

// A system call of the link dump failing with the given error number.
std::vector<std::string> failing(const std::string& call, const std::string& error) {
    return {"strace", "-f",
            "-o",     "/dev/null",
            "-e",     "trace=" + call,
            "-e",     "inject=" + call + ":error=" + error};
}

class EarlyExit : public testing::TestWithParam<EarlyExitCase> {};

TEST_P(EarlyExit, PrintsOneLineAndFails) {
    REQUIRE_SANDBOX();
    const EarlyExitCase& c = GetParam();
    SandboxRun run;
    run.setup = c.setup;
    run.wrapper = c.wrapper;
    REQUIRE_PROGRAM_OF(run.wrapper);
    // Leak checking cannot run under ptrace, nor without /proc/PID.
    run.env = {"ASAN_OPTIONS=detect_leaks=0"};
    expectRun(runInSandbox(run), c.expected, 1);
}

const EarlyExitCase kEarlyExitCases[] = {
    // The namespace file is looked up by process and thread ID, which /proc no longer has.
    {"NoProcForThisProcess",
     kHideProcButSelf,
     {},
     "Error getting current namespace: no such file or directory\n"},
    {"NetlinkSocketDenied", "", failing("socket", "EAFNOSUPPORT"),
     "Error listing links: address family not supported by protocol\n"},
    {"SocketNotPermitted", "", failing("socket", "EACCES"),
     "Error listing links: permission denied\n"},
    {"SocketLimitReached", "", failing("socket", "EMFILE"),
     "Error listing links: too many open files\n"},
    {"BindFails", "", failing("bind", "EADDRINUSE"),
     "Error listing links: address already in use\n"},
    {"SendFails", "", failing("sendto", "ENOBUFS"),
     "Error listing links: no buffer space available\n"},
    {"ReceiveFails", "", failing("recvfrom", "ENOMEM"),
     "Error listing links: cannot allocate memory\n"},
};

INSTANTIATE_TEST_SUITE_P(Failures, EarlyExit, testing::ValuesIn(kEarlyExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With /proc not mounted at all. A sanitizer runtime cannot start without /proc/self (it
// reads its options and the memory map there), so sanitized builds rely on the case above.
TEST(EarlyExitWithoutProc, PrintsOneLineAndFails) {
    REQUIRE_SANDBOX();
    // The sanitizer runtime reads /proc/self as it starts, so this case runs the build
    // without it (the rerun as another user runs its own copy).
    SandboxRun run;
    run.binary = netinvPlainBinary();
    if (::access(run.binary.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the unsanitized build is out of reach: " << run.binary;
    run.setup = kHideProc;
    expectRun(runInSandbox(run), "Error getting current namespace: no such file or directory\n", 1);
}

} // namespace
