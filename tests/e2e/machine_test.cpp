// The probes that decide whether a case runs, is skipped or fails: found tools are real
// paths, and a missing prerequisite is a skip that turns into a one-line failure under CI.
#include "machine.hpp"
#include "sandbox.hpp"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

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

// A link kind the sandbox cannot make (one that does not exist) is a skip, and fails the case
// under CI, where the machines have every kind the cases build. Each probe is asked once, with
// CI set or not, so the two use kinds of their own.
TEST_F(Machine, ALinkKindTheSandboxCannotMakeIsASkipOrFailsUnderCi) {
    REQUIRE_SANDBOX();
    const char* set = std::getenv("CI");
    const std::string was = set != nullptr ? set : "";
    for (const bool ci : {false, true}) {
        SCOPED_TRACE(ci ? "CI=true" : "no CI");
        if (ci)
            ::setenv("CI", "true", 1);
        else
            ::unsetenv("CI");
        const auto missing = linkKindMissing(ci ? "netinvnosuchkindci" : "netinvnosuchkind");
        ASSERT_TRUE(missing.has_value());
        EXPECT_TRUE(missing->reason.starts_with("the sandbox cannot make a link of type "))
            << missing->reason;
        EXPECT_EQ(missing->failsTheCase, ci);
    }
    if (set != nullptr)
        ::setenv("CI", was.c_str(), 1);
    else
        ::unsetenv("CI");
}

// What a run of the tool in a fresh namespace prints.
constexpr const char* kFreshReport = "lo   65536 DOWN\n\nRoutes in main namespace:\n\n";

// Every binary the cases run is there in the sandbox, wherever it lies. Run by the nested
// suites below, this proves that a nested run was handed the binaries its parent runs.
TEST_F(Machine, EveryBinaryOfTheSuiteIsThereInTheSandbox) {
    REQUIRE_SANDBOX();
    // The paths go in the script's text, so that only their being the suite's binds them.
    std::string script;
    for (const SuiteBinary& binary : kSuiteBinaries)
        script += "[ -x '" + suiteBinary(binary) + "' ] || echo '" + binary.variable +
                  " is not there: " + suiteBinary(binary) + "'\n";
    SandboxRun look;
    look.binary = "/bin/sh";
    look.args = {"-c", script};
    expectRun(runInSandbox(look), "", 0);
    for (const std::string& tool : {netinvBinary(), netinvPlainBinary()}) {
        SCOPED_TRACE(tool);
        SandboxRun run;
        run.binary = tool;
        expectRun(runInSandbox(run), kFreshReport, 0);
    }
}

// The suite itself, run once more in the sandbox with strace hidden by a bind mount: the
// traced case is skipped with the reason, and under CI it fails with the package to install,
// while the case that runs the suite's binaries passes.
TEST_F(Machine, MissingStraceSkipsTheCaseOrFailsItUnderCi) {
    REQUIRE_SANDBOX();
    const auto strace = findTool("strace");
    const std::string hide = strace ? "mount --bind /dev/null " + *strace : std::string("true");
    const std::string line =
        "strace is not on PATH or in the system directories: install the Debian package strace\n";
    for (const bool ci : {false, true}) {
        SCOPED_TRACE(ci ? "CI=true" : "no CI");
        SandboxRun run = suiteRun(
            "Sandbox.StraceCanDenyNetlinkSockets:Machine.EveryBinaryOfTheSuiteIsThereInTheSandbox");
        run.setup = hide;
        if (ci) run.env.push_back("CI=true");
        run.timeoutSeconds = 120;
        const SandboxResult result = runInSandbox(run);
        ASSERT_TRUE(result.ready) << describe(result);
        EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(ci ? "[  FAILED  ] Sandbox.StraceCanDenyNetlinkSockets"
                                     : "[  SKIPPED ] Sandbox.StraceCanDenyNetlinkSockets"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("[       OK ] Machine.EveryBinaryOfTheSuiteIsThereInTheSandbox"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.exitStatus, ci ? 1 : 0) << describe(result);
    }
}

// A build tree under /tmp, /var/tmp or /dev/shm, as a clone there has: the suite's binaries
// are copied into the case's own scratch directory and the ones this process runs are hidden,
// so that the copied suite and the suites it runs in turn can only run the copies, and only
// where the sandboxes they make bind them. The test binary and the others lie in two
// entries, as an unprivileged rerun's copies and the valgrind runner's wrapper may. Besides
// the cases that run the suite once more, the copy runs those whose setup covers /dev, which
// holds /dev/shm.
class SuiteUnderScratch : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (underValgrind()) GTEST_SKIP() << "not under valgrind: it runs the suite, not the tool";
    }
};

TEST_P(SuiteUnderScratch, RunsItsNestedSuitesWithTheBinariesItRuns) {
    REQUIRE_SANDBOX();
    const std::string suite = std::string(GetParam()) + "/netinv-suite";
    const std::string binaries = std::string(GetParam()) + "/netinv-binaries";
    std::vector<std::string> originals = {thisTestBinary()};
    std::string setup = "set -e\nmkdir " + suite + " " + binaries + "\ncp '" + thisTestBinary() +
                        "' " + suite + "/e2e_tests\n";
    SandboxRun run;
    for (const SuiteBinary& binary : kSuiteBinaries) {
        const std::string copy = binaries + "/" + binary.variable;
        setup += "cp '" + suiteBinary(binary) + "' " + copy + "\n";
        run.env.push_back(std::string(binary.variable) + "=" + copy);
        originals.push_back(suiteBinary(binary));
        originals.emplace_back(binary.built);
    }
    std::ranges::sort(originals);
    const auto [first, last] = std::ranges::unique(originals);
    originals.erase(first, last);
    for (const std::string& original : originals)
        setup += "[ ! -e '" + original + "' ] || mount --bind /dev/null '" + original + "'\n";
    run.setup = setup;
    // Named in the script's text: the sandbox binds what lies under the scratch directories
    // when it starts, and the copies are made by the setup inside it.
    run.binary = "/bin/sh";
    run.args = {"-c", "cd " + suite +
                          " && exec ./e2e_tests --gtest_color=no --gtest_filter="
                          "Machine.EveryBinaryOfTheSuiteIsThereInTheSandbox:"
                          "Machine.MissingStraceSkipsTheCaseOrFailsItUnderCi:"
                          "Outcomes/Writes.DeliverEverythingOrEndWithOneErrorLine/NoDevNull*"};
    run.leakCheck = false;
    run.timeoutSeconds = 300;
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready) << describe(result);
    EXPECT_NE(result.out.find("[  PASSED  ] 4 tests."), std::string::npos) << result.out;
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
}

INSTANTIATE_TEST_SUITE_P(ScratchDirectories, SuiteUnderScratch,
                         testing::Values("/tmp", "/var/tmp", "/dev/shm"), [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '/');
                             return name;
                         });

} // namespace
