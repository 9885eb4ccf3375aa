// The harness checked with ordinary programs in place of the tool, so that a failing
// report test can be trusted to be about the report.
#include "sandbox.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each case below runs an ordinary program, so watching it with valgrind would tell nothing; the
// reason handed to SandboxTest makes SetUp skip the cases under that runner.
class Sandbox : public SandboxTest {
protected:
    Sandbox() : SandboxTest("it checks the harness with ordinary programs in place of the tool") {}
};

// A run whose program gets only the variables the case gives it.
SandboxRun bare() {
    SandboxRun run;
    // Leaves kToolPath out. leakCheck stays on, so the harness adds no ASAN_OPTIONS default
    // either, which the exact comparison of the environment below relies on.
    run.toolPath = false;
    return run;
}

// Runs the script as /bin/sh -c. As bare() gives no PATH, commands such as ls are found through
// the shell's built-in default search path.
SandboxRun shell(std::string script) {
    SandboxRun run = bare();
    run.binary = "/bin/sh";
    run.args = {"-c", std::move(script)};
    return run;
}

TEST_F(Sandbox, FreshNetworkNamespaceHoldsOnlyTheLoopbackDevice) {
    REQUIRE_TOOL(ip, "ip");
    SandboxRun run = bare();
    run.binary = ip;
    run.args = {"-br", "link"};
    const SandboxResult result = runInSandbox(run);
    // A new network namespace starts with lo down, so DOWN also shows that the harness does not
    // bring it up. The padding and the space before the line feed belong to ip's brief format and
    // are compared too.
    EXPECT_EQ(result.out, "lo               DOWN           00:00:00:00:00:00 <LOOPBACK> \n");
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
}

TEST_F(Sandbox, SetupBuildsTheTopologyTheBinarySees) {
    REQUIRE_TOOL(ip, "ip");
    SandboxRun run = bare();
    // The address is fixed because the kernel would otherwise pick a random one, and the output is
    // compared exactly.
    run.setup = "ip link add br7 address 02:00:00:00:00:07 type bridge";
    run.binary = ip;
    run.args = {"-br", "link"};
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.out,
              "lo               DOWN           00:00:00:00:00:00 <LOOPBACK> \n"
              "br7              DOWN           02:00:00:00:00:07 <BROADCAST,MULTICAST> \n");
}

TEST_F(Sandbox, EachCaseHasItsOwnEmptyRun) {
    SandboxRun withNamespace = shell("ls -A /var/run; ip netns list");
    // ip netns add creates the netns directory that ls then lists; the second run has no setup and
    // would still see it if /run were shared between cases.
    withNamespace.setup = "ip netns add blue && ip -n blue link set lo up";
    const SandboxResult first = runInSandbox(withNamespace);
    EXPECT_EQ(first.out, "netns\nblue\n") << describe(first);

    const SandboxResult second = runInSandbox(shell("ls -A /var/run"));
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.exitStatus, 0) << describe(second);
}

// What one case leaves in /tmp, /var/tmp or /dev/shm is neither the machine's nor the next
// case's, and what the machine has there is not the case's.
TEST_F(Sandbox, EachCaseHasItsOwnEmptyScratchDirectories) {
    std::vector<std::string> directories;
    for (const char* directory : {"/tmp", "/var/tmp", "/dev/shm"})
        if (std::filesystem::is_directory(directory)) directories.emplace_back(directory);
    // The first directory is used just below, so the list must not be empty.
    ASSERT_FALSE(directories.empty());
    std::string machineFile = directories.front() + "/netinv-sandbox-machine.XXXXXX";
    // mkstemp replaces the six X in place, so from here on machineFile holds the real name that
    // the scripts test for.
    const int fd = ::mkstemp(machineFile.data());
    ASSERT_GE(fd, 0) << machineFile;
    ::close(fd);
    // The process id keeps test processes running at the same time from mistaking each other's
    // marks for a leak.
    const std::string mark = "netinv-sandbox-mark." + std::to_string(::getpid());
    // Each check has its own exit status, so a failure names its cause: 2 when the mark could not
    // be written, 3 when the machine's file is visible, 4 when the first case's mark is still
    // there.
    const std::string machineUnseen = "[ ! -e " + machineFile + " ] || exit 3\n";
    std::string write;
    std::string look;
    for (const std::string& directory : directories) {
        write += "echo case >" + directory + "/" + mark + " || exit 2\n";
        look += "[ ! -e " + directory + "/" + mark + " ] || exit 4\n";
    }

    const SandboxResult first = runInSandbox(shell(machineUnseen + write));
    EXPECT_EQ(first.exitStatus, 0) << describe(first);
    // Looks from outside the sandbox: the first run wrote its marks successfully, yet none may
    // have reached the machine's directories.
    for (const std::string& directory : directories)
        EXPECT_FALSE(std::filesystem::exists(directory + "/" + mark)) << directory;
    const SandboxResult second = runInSandbox(shell(machineUnseen + look));
    EXPECT_EQ(second.exitStatus, 0) << describe(second);
    std::filesystem::remove(machineFile);
}

TEST_F(Sandbox, EnvironmentIsExactlyTheCasesOwn) {
    SandboxRun run = bare();
    run.binary = "/usr/bin/env";
    run.env = {"TERM=dumb", "EMPTY="};
    const SandboxResult result = runInSandbox(run);
    // Sanitizer options of the suite are the one thing passed on.
    std::string expected = "TERM=dumb\nEMPTY=\n";
    // The order matters, since the whole output is compared: the case's own variables first, then
    // these. An unset or empty one adds no line.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            expected += std::string(name) + "=" + value + "\n";
    EXPECT_EQ(result.out, expected);
}

TEST_F(Sandbox, OnlyTheThreeStandardDescriptorsReachTheBinary) {
    // ls itself holds descriptor 3 on the directory it lists.
    const SandboxResult result = runInSandbox(shell("exec ls /proc/self/fd"));
    EXPECT_EQ(result.out, "0\n1\n2\n3\n");
}

TEST_F(Sandbox, StandardInputIsEmpty) {
    // cat returns at once because /dev/null is at its end; on an open pipe it would wait until the
    // run's time was up.
    const SandboxResult result = runInSandbox(shell("readlink /proc/self/fd/0; cat"));
    EXPECT_EQ(result.out, "/dev/null\n");
}

TEST_F(Sandbox, StandardErrorIsKeptApart) {
    const SandboxResult result = runInSandbox(shell("echo out; echo err >&2"));
    EXPECT_EQ(result.out, "out\n");
    EXPECT_EQ(result.err, "err\n");
    EXPECT_EQ(result.diagnostics, "");
}

TEST_F(Sandbox, PipeIsNoTerminal) {
    const SandboxResult result = runInSandbox(shell("[ -t 1 ] && echo terminal || echo pipe"));
    EXPECT_EQ(result.out, "pipe\n");
}

TEST_F(Sandbox, PseudoTerminalIsATerminalThatKeepsLineFeeds) {
    REQUIRE_MACHINE(ptyMissing());
    // A terminal in its usual mode would turn each line feed into a carriage return and line feed;
    // the raw one must pass 'one\n' and 'two\r\n' unchanged. The doubled backslashes leave the
    // escapes for the shell's printf to expand.
    SandboxRun run = shell("[ -t 1 ] && [ ! -t 0 ] && printf 'one\\ntwo\\r\\n\\033[0m\\n'");
    run.pty = true;
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.out, "one\ntwo\r\n\x1b[0m\n");
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    // tty names the terminal on its standard input, which is /dev/null: hand it the output.
    SandboxRun tty = shell("exec /usr/bin/tty 0<&1");
    tty.pty = true;
    const SandboxResult named = runInSandbox(tty);
    EXPECT_TRUE(named.out.starts_with("/dev/pts/")) << describe(named);
    EXPECT_EQ(named.exitStatus, 0) << describe(named);
}

TEST_F(Sandbox, ReportsExitStatusAndSignal) {
    const SandboxResult exited = runInSandbox(shell("exit 3"));
    EXPECT_EQ(exited.exitStatus, 3);
    EXPECT_EQ(exited.signal, 0);

    // The shell signals itself. An ignored SIGPIPE would be inherited across exec and have no
    // effect, so this also shows that the default disposition is in place. exitStatus keeps its
    // initial -1.
    const SandboxResult killed = runInSandbox(shell("kill -PIPE $$"));
    EXPECT_EQ(killed.signal, SIGPIPE);
    EXPECT_EQ(killed.exitStatus, -1);
}

TEST_F(Sandbox, StdoutWithoutReaderRaisesSigpipe) {
    SandboxRun run = shell("echo lost");
    run.stdoutReaderGone = true;
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.signal, SIGPIPE) << describe(result);

    // With the signal ignored, the write fails with an error instead, echo returns non-zero and
    // the second echo runs. The shell may print its own complaint first, hence the check of the
    // ending only.
    SandboxRun ignoring = shell("echo lost || echo write failed >&2");
    ignoring.stdoutReaderGone = true;
    ignoring.sigpipeIgnored = true;
    const SandboxResult survived = runInSandbox(ignoring);
    EXPECT_EQ(survived.exitStatus, 0) << describe(survived);
    EXPECT_TRUE(survived.err.ends_with("write failed\n")) << describe(survived);
}

TEST_F(Sandbox, LeavesNoDescriptorOpenInTheTestProcess) {
    REQUIRE_MACHINE(ptyMissing());
    // The iterator's own descriptor is counted too, but equally before and after, so it cancels
    // out.
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    const auto before = openDescriptors();
    for (const bool pty : {false, true}) {
        SandboxRun run = shell("echo hello");
        run.pty = pty;
        EXPECT_EQ(runInSandbox(run).out, "hello\n");
    }
    // The path on which setup fails must close its descriptors as well.
    SandboxRun broken = shell("exit 0");
    broken.setup = "exit 1";
    EXPECT_NONFATAL_FAILURE((void)runInSandbox(broken), "setup failed");
    EXPECT_EQ(openDescriptors(), before);
}

// What the two cases below leave running lasts an hour, and each must be back within a few
// minutes: far more than a loaded machine needs to make the sandbox, far less than the sleep,
// so that the bound tells on any machine whether the harness waited for it. (Below the test's
// own timeout, so that the case reports it.)
constexpr const char* kAnHour = "3600";
constexpr auto kBackWithin = std::chrono::seconds(240);

TEST_F(Sandbox, KillsARunThatOutlivesItsTime) {
    // exec puts sleep in the shell's place, so the process killed is the sleep itself. The line
    // printed before it must survive the kill.
    SandboxRun run = shell(std::string("echo started; exec sleep ") + kAnHour);
    run.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    const SandboxResult result = runInSandbox(run);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBackWithin);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.out, "started\n");
}

TEST_F(Sandbox, DoesNotWaitForWhatTheBinaryLeavesBehind) {
    const auto start = std::chrono::steady_clock::now();
    // The background sleep inherits standard output and holds the pipe open, so a harness reading
    // until end of file would not return when the shell exits.
    const SandboxResult result =
        runInSandbox(shell(std::string("sleep ") + kAnHour + " & echo done"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBackWithin);
    // Needed beside the time bound: a harness that waited until kRunSeconds (120) ran out would
    // still be back within 240 seconds.
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "done\n");
}

TEST_F(Sandbox, FailingSetupFailsTheCaseWithItsOutput) {
    SandboxRun run = shell("echo never");
    run.setup = "echo building; ip link add x0 type nosuchkind; exit 4";
    SandboxResult result;
    // The macro for non-fatal failures runs its statement in place, so it can assign the local
    // result, which is inspected afterwards.
    EXPECT_NONFATAL_FAILURE(result = runInSandbox(run), "setup failed with exit status 4");
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.out, "");
    // Only the start is compared, because ip's own error message follows it.
    EXPECT_TRUE(result.diagnostics.starts_with("building\n")) << result.diagnostics;
}

TEST_F(Sandbox, MissingBinaryFailsTheCase) {
    SandboxRun run = bare();
    run.binary = "/nonexistent/netinv";
    SandboxResult result;
    EXPECT_NONFATAL_FAILURE(result = runInSandbox(run),
                            "/nonexistent/netinv: No such file or directory");
    EXPECT_FALSE(result.ready);
}

TEST_F(Sandbox, SetupCanHideProc) {
    SandboxRun run = shell("ls -A /proc; [ -e /proc/self ]");
    run.setup = kHideProc;
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.out, "");
    // Status 1 is the wanted outcome: it comes from the last test, which finds no /proc/self.
    EXPECT_EQ(result.exitStatus, 1) << describe(result);
}

TEST_F(Sandbox, SetupCanHideProcButSelf) {
    // The four bytes are the start of TERM=dumb, and echo ends the line that head leaves open. The
    // shell expands $$ before exec, which keeps the process id, so test asks about its own
    // directory under /proc and must exit with 1.
    SandboxRun run =
        shell("ls -A /proc; head -c 4 /proc/self/environ; echo; exec test -e /proc/$$/task");
    run.env = {"TERM=dumb"};
    run.setup = kHideProcButSelf;
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.out, "self\nTERM\n");
    EXPECT_EQ(result.exitStatus, 1) << describe(result);
}

TEST_F(Sandbox, StraceCanDenyNetlinkSockets) {
    REQUIRE_TOOL(strace, "strace");
    REQUIRE_TOOL(ip, "ip");
    SandboxRun run = bare();
    // The injected error makes every socket call fail, in children too (-f). The trace goes to
    // /dev/null because strace would otherwise write it to standard error, which is compared
    // exactly. strace exits with the status of ip, so the 1 below is ip's.
    run.wrapper = {strace, "-f",           "-o", "/dev/null",
                   "-e",   "trace=socket", "-e", "inject=socket:error=EAFNOSUPPORT"};
    run.binary = ip;
    run.args = {"link"};
    const SandboxResult result = runInSandbox(run);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Cannot open netlink socket: Address family not supported by protocol\n");
    EXPECT_EQ(result.exitStatus, 1);
}

} // namespace
