// The two failures that end the report early: one line on standard output, exit status 1.
#include "report_case.hpp"
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A system call of the link dump failing with the given error number.
std::vector<std::string> failing(const std::string& call, const std::string& error) {
    return {"strace", "-f",
            "-o",     "/dev/null",
            "-e",     "trace=" + call,
            "-e",     "inject=" + call + ":error=" + error};
}

class EarlyExit : public SandboxTestWithParam<ReportCase> {};

TEST_P(EarlyExit, PrintsOneLineAndFails) {
    ReportCase c = GetParam();
    // The tool gets no PATH. Leak checking cannot run under ptrace, nor without /proc/PID.
    c.run.toolPath = false;
    c.run.leakCheck = false;
    expectReport(c);
}

const ReportCase kEarlyExitCases[] = {
    // The namespace file is opened through /proc/thread-self, which /proc no longer has.
    {.name = "NoProcForThisProcess",
     .run = {.setup = kHideProcButSelf},
     .expectedOut = "Error getting current namespace: no such file or directory\n",
     .expectedStatus = 1},
    {.name = "NetlinkSocketDenied",
     .run = {.wrapper = failing("socket", "EAFNOSUPPORT")},
     .expectedOut = "Error listing links: address family not supported by protocol\n",
     .expectedStatus = 1},
    {.name = "SocketNotPermitted",
     .run = {.wrapper = failing("socket", "EACCES")},
     .expectedOut = "Error listing links: permission denied\n",
     .expectedStatus = 1},
    {.name = "SocketLimitReached",
     .run = {.wrapper = failing("socket", "EMFILE")},
     .expectedOut = "Error listing links: too many open files\n",
     .expectedStatus = 1},
    {.name = "BindFails",
     .run = {.wrapper = failing("bind", "EADDRINUSE")},
     .expectedOut = "Error listing links: address already in use\n",
     .expectedStatus = 1},
    {.name = "SendFails",
     .run = {.wrapper = failing("sendto", "ENOBUFS")},
     .expectedOut = "Error listing links: no buffer space available\n",
     .expectedStatus = 1},
    {.name = "ReceiveFails",
     .run = {.wrapper = failing("recvfrom", "ENOMEM")},
     .expectedOut = "Error listing links: cannot allocate memory\n",
     .expectedStatus = 1},
};

INSTANTIATE_TEST_SUITE_P(Failures, EarlyExit, testing::ValuesIn(kEarlyExitCases), reportCaseName);

// With /proc not mounted at all. A sanitizer runtime cannot start without /proc/self (it
// reads its options and the memory map there), so sanitized builds rely on the case above.
class EarlyExitWithoutProc : public SandboxTest {};

TEST_F(EarlyExitWithoutProc, PrintsOneLineAndFails) {
    // The sanitizer runtime reads /proc/self as it starts, so this case runs the build
    // without it (the rerun as another user runs its own copy).
    SandboxRun run;
    run.toolPath = false;
    run.binary = netinvPlainBinary();
    if (::access(run.binary.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the unsanitized build is out of reach: " << run.binary;
    run.setup = kHideProc;
    expectRun(runInSandbox(run), "Error getting current namespace: no such file or directory\n", 1);
}

} // namespace
