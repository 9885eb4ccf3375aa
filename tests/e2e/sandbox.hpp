#pragma once

#include "machine.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A binary the cases run: the one its variable names when set (the rerun as an unprivileged
// user runs copies outside the build tree), else the one built beside the tests.
struct SuiteBinary {
    const char* variable;
    const char* built;
};

// The tool under test, and the build without sanitizers for the cases a sanitizer runtime
// cannot start in; the helpers that hold a pseudo-terminal, that fill standard error, and the
// library that refuses allocations.
inline constexpr SuiteBinary kTool{"NETINV_E2E_BINARY", NETINV_BINARY};
inline constexpr SuiteBinary kPlainTool{"NETINV_E2E_PLAIN_BINARY", NETINV_PLAIN_BINARY};
inline constexpr SuiteBinary kTerminalHangup{"NETINV_E2E_TERMINAL_HANGUP", NETINV_TERMINAL_HANGUP};
inline constexpr SuiteBinary kFullStderr{"NETINV_E2E_FULL_STDERR", NETINV_FULL_STDERR};
inline constexpr SuiteBinary kRefuseAllocations{"NETINV_E2E_REFUSE_ALLOCATIONS",
                                                NETINV_REFUSE_ALLOCATIONS};
inline constexpr SuiteBinary kSuiteBinaries[] = {kTool, kPlainTool, kTerminalHangup, kFullStderr,
                                                 kRefuseAllocations};

[[nodiscard]] std::string suiteBinary(const SuiteBinary& binary);
[[nodiscard]] std::string netinvBinary();
[[nodiscard]] std::string netinvPlainBinary();

// The test binary this process runs.
[[nodiscard]] std::string thisTestBinary();

// "VARIABLE=path" for every binary of kSuiteBinaries, as this process runs them.
[[nodiscard]] std::vector<std::string> suiteBinaryEnvironment();

// How long one run of the binary may take. A report takes well under a second, but its
// queries wait for the kernel's lock on network configuration, which the whole machine
// shares: with other suites tearing namespaces down it was measured held for up to 33 s, and
// with seven suites at once (a load of 80 on 15 cores) a run of twenty namespaces took over
// 60 s. A hang (a named pipe opened for reading, say) lasts forever, so this still catches it.
inline constexpr int kRunSeconds = 120;

// The PATH the tool gets unless a case says otherwise.
inline constexpr const char* kToolPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// One case: a shell script that builds the topology, then one run of the tool. Every field
// has its default, so that a case names only what differs ({.setup = ..., .pty = true}).
struct SandboxRun {
    // Run by /bin/sh -c inside the fresh namespaces before the tool; its output is diagnostics.
    std::string setup{};
    // What the case adds to the tool's environment ("NAME=value"). In front of it come the
    // harness's defaults: kToolPath, then ASAN_OPTIONS=detect_leaks=0 when leakCheck is off; a
    // default whose variable the case sets itself is left out. Nothing is inherited except
    // that ASAN_OPTIONS and UBSAN_OPTIONS of the test process are put in front of the tool's.
    std::vector<std::string> env{};
    // Off for a case whose tool gets no PATH, only env.
    bool toolPath = true;
    // Off where LeakSanitizer cannot run: under ptrace (it cannot stop the world there) or
    // without /proc/PID.
    bool leakCheck = true;
    // Standard output on the slave of a raw pseudo-terminal instead of a pipe.
    bool pty = false;
    // Standard output is a pipe whose reader is already gone (pty must be false).
    bool stdoutReaderGone = false;
    // The binary starts with SIGPIPE ignored instead of its default disposition.
    bool sigpipeIgnored = false;
    // Put in front of the binary, e.g. strace with fault injection.
    std::vector<std::string> wrapper{};
    std::string binary = netinvBinary();
    // Arguments after the binary (the tool ignores them; the harness's own checks use them).
    std::vector<std::string> args{};
    // From the exec of the binary (or its wrapper); the setup before has its own allowance.
    int timeoutSeconds = kRunSeconds;
};

struct SandboxResult {
    std::string out;         // the tool's standard output, byte for byte
    std::string err;         // the tool's standard error (it is meant to stay empty)
    std::string diagnostics; // setup output and the harness's own complaints
    bool ready = false;      // namespaces made, setup succeeded and the binary was executed
    int exitStatus = -1;     // when it exited
    int signal = 0;          // when a signal ended it
    bool timedOut = false;   // killed after its time was up
};

// Runs one case in private user (when not root), network and mount namespaces with a
// private /run, and private /tmp, /var/tmp and /dev/shm: empty, but for the entries of the
// machine's that the test binary, the tools under test or the case's own paths lie under
// (a build tree in /tmp, say). A case that could not be made (setup failing included) is reported
// as a test failure with the diagnostics, and comes back with ready false.
[[nodiscard]] SandboxResult runInSandbox(const SandboxRun& run);

// The same run for the harness's own probes: a case that could not be made is no failure.
[[nodiscard]] SandboxResult runProbeInSandbox(const SandboxRun& run);

// What keeps the sandbox from being made here, or nothing when it can be: iproute2, user
// namespaces when not root, the namespaces themselves, and the link kinds every case may
// use (veth, bridge). Probed once.
[[nodiscard]] std::optional<Missing> sandboxUnavailable();

// Setup steps, meant to come last, that take /proc away from the binary. The first hides
// all of it. The second keeps only /proc/self, which a sanitizer runtime reads for its
// options and memory map, while every /proc/PID path is gone.
inline constexpr const char* kHideProc = "mount -t tmpfs none /proc";
inline constexpr const char* kHideProcButSelf =
    "mkdir /run/proc && mount --rbind /proc /run/proc && mount -t tmpfs none /proc && "
    "ln -s /run/proc/self /proc/self";

// The suite itself as a case's binary, running the cases the gtest filter names. It gets
// suiteBinaryEnvironment(), so that it runs the binaries this process runs, and the sandbox
// binds them, wherever they lie; without them it would fall back to the build tree's, which
// need not be there (a build tree under /tmp, when an unprivileged rerun runs copies).
[[nodiscard]] SandboxRun suiteRun(const std::string& filter);

// Readable account of a run for assertion messages.
[[nodiscard]] std::string describe(const SandboxResult& result);

// The run ended by itself with exactly this output and exit status, and wrote nothing
// on standard error.
void expectRun(const SandboxResult& result, const std::string& out, int exitStatus);

// A case that needs the sandbox: skipped, or failed under CI when it is the tools or the
// namespaces (not a permission only root has) that are missing. Only for a suite whose other
// cases need no sandbox; the others derive from SandboxTest.
#define REQUIRE_SANDBOX() REQUIRE_MACHINE(sandboxUnavailable())

// The valgrind runner sets NETINV_E2E_UNDER_VALGRIND: the binary under test is then valgrind
// watching the unsanitized build.
[[nodiscard]] bool underValgrind();

// The usual reason a case cannot run under valgrind.
inline constexpr const char* kTracedByStrace = "strace would trace valgrind instead of the tool";

// The fixture of the cases that run in the sandbox: SetUp does what REQUIRE_SANDBOX does.
class SandboxTest : public testing::Test {
protected:
    SandboxTest() = default;
    // For a case that valgrind cannot watch (it traces or times the binary, or depends on its
    // exact descriptors or memory): under the valgrind runner it is skipped with this reason.
    explicit SandboxTest(std::string notUnderValgrind)
        : notUnderValgrind_(std::move(notUnderValgrind)) {}

    void SetUp() override;

private:
    std::string notUnderValgrind_;
};

// The same for parameterised suites, as testing::TestWithParam is to testing::Test.
template <typename Param>
class SandboxTestWithParam : public SandboxTest, public testing::WithParamInterface<Param> {
protected:
    using SandboxTest::SandboxTest;
};
