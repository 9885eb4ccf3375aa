// The one line the tool may write on standard error arrives whole even when standard error
// cannot take it at once: a non-blocking pipe that is full when the tool starts is waited on,
// as standard output would be. The helper fills the pipe before the exec and empties it only
// once strace shows the tool waiting for room on descriptor 2.
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string fullStderrHelper() {
    return suiteBinary(kFullStderr);
}

class StandardError : public SandboxTest {
protected:
    StandardError() : SandboxTest(kTracedByStrace) {}
};

TEST_F(StandardError, AFullNonBlockingPipeIsWaitedOnAndGetsTheWholeLine) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    run.setup = "ip link set lo up\n";
    run.leakCheck = false;
    run.binary = fullStderrHelper();
    run.args = {strace, netinvBinary()};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, "waited for standard error\n"
                          "netinv: write error: no space left on device\n"
                          "exit status 1\n")
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
}

} // namespace
