// The probes that decide whether a case runs, is skipped or fails: found tools are real
// paths, and a missing prerequisite is a skip that turns into a one-line failure under CI.
#include "machine.hpp"
#include "sandbox.hpp"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// The probes run no tool for valgrind to watch, and the last case runs the suite itself.
class Machine : public testing::Test {
protected:
    void SetUp() override {
        if (underValgrind())
            GTEST_SKIP() << "not under valgrind: it checks the probes, not the tool";
    }
};

TEST_F(Machine, ToolsAreFoundOnPathAndInTheSbinDirectories) {
    const char* path = std::getenv("PATH");
    if (path != nullptr && *path != '\0') {
        EXPECT_TRUE(toolSearchPath().starts_with(path)) << toolSearchPath();
    }
    for (const char* dir : {":/usr/sbin:", ":/sbin:", ":/usr/bin:", ":/bin:"})
        EXPECT_NE((":" + toolSearchPath() + ":").find(dir), std::string::npos) << dir;

    const auto sh = findTool("sh");
    ASSERT_TRUE(sh.has_value()) << sh.error().reason;
    EXPECT_TRUE(sh->starts_with('/') && sh->ends_with("/sh")) << *sh;
    EXPECT_EQ(::access(sh->c_str(), X_OK), 0) << *sh;
}

TEST_F(Machine, AToolNoCaseNeedsIsASkipEvenUnderCi) {
    const auto missing = findTool("netinv-no-such-tool");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().reason,
              "netinv-no-such-tool is not on PATH or in the system directories");
    EXPECT_FALSE(missing.error().failsTheCase);
}

std::string thisTestBinary() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The suite itself, run once more in the sandbox with strace hidden by a bind mount: the
// traced case is skipped with the reason, and under CI it fails with the package to install.
TEST_F(Machine, MissingStraceSkipsTheCaseOrFailsItUnderCi) {
    REQUIRE_SANDBOX();
    const std::string suite = thisTestBinary();
    ASSERT_FALSE(suite.empty());
    const auto strace = findTool("strace");
    const std::string hide = strace ? "mount --bind /dev/null " + *strace : std::string("true");
    const std::string line =
        "strace is not on PATH or in the system directories: install the Debian package strace\n";
    for (const bool ci : {false, true}) {
        SCOPED_TRACE(ci ? "CI=true" : "no CI");
        SandboxRun run;
        run.setup = hide;
        run.binary = suite;
        run.args = {"--gtest_filter=Sandbox.StraceCanDenyNetlinkSockets", "--gtest_color=no"};
        run.leakCheck = false;
        if (ci) run.env.push_back("CI=true");
        run.timeoutSeconds = 60;
        const SandboxResult result = runInSandbox(run);
        ASSERT_TRUE(result.ready) << describe(result);
        EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(ci ? "[  FAILED  ] Sandbox.StraceCanDenyNetlinkSockets"
                                     : "[  SKIPPED ] Sandbox.StraceCanDenyNetlinkSockets"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.exitStatus, ci ? 1 : 0) << describe(result);
    }
}

} // namespace
