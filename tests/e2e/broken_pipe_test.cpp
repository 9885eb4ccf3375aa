// A reader that has gone away ends the report by SIGPIPE, whatever disposition of the
// signal the tool was started with.
#include "sandbox.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace {

class BrokenPipe : public SandboxTestWithParam<bool> {};

TEST_P(BrokenPipe, EndsTheRunBySigpipe) {
    SandboxRun run;
    run.toolPath = false;
    run.stdoutReaderGone = true;
    run.sigpipeIgnored = GetParam();
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.signal, SIGPIPE) << describe(result);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Disposition, BrokenPipe, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "StartedIgnoringSigpipe" : "StartedWithDefault");
});

} // namespace
