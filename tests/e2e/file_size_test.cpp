// Under a file-size limit, a write past it ends the tool by SIGXFSZ, as it ends any program
// that leaves the signal alone: the tool neither catches nor ignores it.
#include "sandbox.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

class FileSizeLimit : public SandboxTest {};

TEST_F(FileSizeLimit, AWritePastItEndsTheToolBySigxfsz) {
    REQUIRE_TOOL(prlimit, "prlimit");
    SandboxRun run;
    // No file may grow at all, and a core limit of one byte makes no core, wherever the
    // kernel would put it. The build without sanitizers: their runtime sets the core limit
    // to zero, which does not stop a core_pattern that pipes to a program.
    run.binary = "/bin/sh";
    run.args = {"-c", "exec \"$0\" --core=1 --fsize=0 \"$1\" >/run/report", prlimit,
                netinvPlainBinary()};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.signal, SIGXFSZ) << describe(result);
    EXPECT_EQ(result.err, "");
}

} // namespace
