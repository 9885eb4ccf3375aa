#include "sandbox.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

std::string systemText(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool makePipe(Pipe& pipe, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = systemText("pipe2");
        return false;
    }
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

// The machine's shared scratch directories. Each case gets its own, empty, in their place, so
// that nothing a case or its programs make there (valgrind's pipes, say) meets another
// suite's.
constexpr const char* kScratchDirectories[] = {"/tmp", "/var/tmp", "/dev/shm"};

// An entry of a scratch directory that the case's programs live under (the build tree, or
// the copy an unprivileged rerun makes): bound from the machine's into the case's own.
struct Exposed {
    std::string directory; // one of kScratchDirectories
    std::string name;      // the entry, relative to it
    std::string path;      // directory/name
};

// Everything the child needs, prepared before the fork so that the child only makes
// system calls.
struct ChildPlan {
    const char* setup = nullptr;
    std::vector<char*> setupArgv;
    std::vector<char*> setupEnvp;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string uidMap;
    std::string gidMap;
    std::vector<Exposed> exposed;
    bool root = false;
    bool sigpipeIgnored = false;
    int devNull = -1;
    int out = -1;
    int err = -1;
    int diag = -1;
    int ctl = -1;
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

void say(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

[[noreturn]] void childFail(const ChildPlan& plan, const char* what, int code = 126) {
    const int saved = errno;
    say(plan.ctl, what);
    say(plan.ctl, ": ");
    say(plan.ctl, std::strerror(saved));
    ::_exit(code);
}

bool writeFile(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// Where `entry` is bound in the case's scratch directory: a directory or a file, as the
// machine's entry is (looked up from the working directory, the machine's directory).
bool makeMountPoint(const Exposed& entry) {
    struct stat kind {};
    if (::stat(entry.name.c_str(), &kind) != 0) return false;
    if (S_ISDIR(kind.st_mode)) return ::mkdir(entry.path.c_str(), 0755) == 0;
    const int file = ::open(entry.path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return file >= 0 && ::close(file) == 0;
}

// A fresh tmpfs on `directory`, with the exposed entries of the machine's bound into it.
// They are bound from the directory under the new mount, reached through the working
// directory, since a mount of another namespace cannot be the source of a bind.
void privateScratch(const ChildPlan& plan, const char* directory) {
    struct stat where {};
    if (::lstat(directory, &where) != 0 || !S_ISDIR(where.st_mode)) return; // none to share
    if (::chdir(directory) != 0) childFail(plan, directory);
    if (::mount("tmpfs", directory, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        childFail(plan, "mount tmpfs on a scratch directory");
    for (const Exposed& entry : plan.exposed) {
        if (entry.directory != directory) continue;
        if (!makeMountPoint(entry)) childFail(plan, entry.path.c_str());
        if (::mount(entry.name.c_str(), entry.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) !=
            0)
            childFail(plan, entry.path.c_str());
    }
    if (::chdir("/") != 0) childFail(plan, "chdir /");
}

void enterNamespaces(const ChildPlan& plan) {
    bool userNamespace = !plan.root;
    if (plan.root && ::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        // Root without the capability (a container, say) still has user namespaces.
        if (errno != EPERM) childFail(plan, "unshare(CLONE_NEWNET|CLONE_NEWNS)");
        userNamespace = true;
    }
    if (userNamespace) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0)
            childFail(plan, "unshare(CLONE_NEWUSER|CLONE_NEWNET|CLONE_NEWNS)");
        if (!writeFile("/proc/self/setgroups", "deny")) childFail(plan, "/proc/self/setgroups");
        if (!writeFile("/proc/self/uid_map", plan.uidMap)) childFail(plan, "/proc/self/uid_map");
        if (!writeFile("/proc/self/gid_map", plan.gidMap)) childFail(plan, "/proc/self/gid_map");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        childFail(plan, "mount --make-rprivate /");
    // /var/run is /run here: the case gets its own, empty /var/run/netns.
    if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        childFail(plan, "mount tmpfs on /run");
    for (const char* directory : kScratchDirectories)
        privateScratch(plan, directory);
}

void runSetup(const ChildPlan& plan) {
    const pid_t pid = ::fork();
    if (pid < 0) childFail(plan, "fork for setup");
    if (pid == 0) {
        ::dup2(plan.diag, 1);
        ::dup2(plan.diag, 2);
        ::execve(plan.setupArgv[0], plan.setupArgv.data(), plan.setupEnvp.data());
        say(plan.diag, "cannot execute /bin/sh\n");
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) childFail(plan, "waitpid for setup");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    char text[64];
    if (WIFEXITED(status))
        std::snprintf(text, sizeof text, "setup failed with exit status %d", WEXITSTATUS(status));
    else
        std::snprintf(text, sizeof text, "setup killed by signal %d", WTERMSIG(status));
    say(plan.ctl, text);
    ::_exit(125);
}

[[noreturn]] void child(const ChildPlan& plan) {
    // Own session and process group, so that a timeout can kill everything the case started.
    ::setsid();
    if (::chdir("/") != 0) childFail(plan, "chdir /");
    if (::dup2(plan.devNull, 0) < 0 || ::dup2(plan.out, 1) < 0 || ::dup2(plan.err, 2) < 0)
        childFail(plan, "dup2");
    enterNamespaces(plan);
    if (plan.setup != nullptr) runSetup(plan);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, plan.sigpipeIgnored ? SIG_IGN : SIG_DFL);
    // Only 0, 1 and 2 survive into the tool; the control pipe closes on a successful exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) childFail(plan, "close_range");
    ::execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    childFail(plan, plan.argv[0], 127);
}

constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

constexpr std::string_view kSanitizerVariables[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS",
                                                    "LSAN_OPTIONS"};

// The harness's defaults, then what the case adds; a default the case sets itself is left out.
std::vector<std::string> caseEnvironment(const SandboxRun& run) {
    const auto setByTheCase = [&run](std::string_view entry) {
        const std::string_view prefix = entry.substr(0, entry.find('=') + 1);
        return std::ranges::any_of(
            run.env, [prefix](const std::string& own) { return own.starts_with(prefix); });
    };
    std::vector<std::string> result;
    if (run.toolPath && !setByTheCase(kToolPath)) result.emplace_back(kToolPath);
    if (!run.leakCheck && !setByTheCase(kNoLeakCheck)) result.emplace_back(kNoLeakCheck);
    result.insert(result.end(), run.env.begin(), run.env.end());
    return result;
}

// The case's environment, with the test process's sanitizer options in front of its own
// (later options win), so that a sanitized build behaves as the suite was told to.
std::vector<std::string> toolEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> result = env;
    for (const std::string_view name : kSanitizerVariables) {
        const char* inherited = std::getenv(std::string(name).c_str());
        if (inherited == nullptr || *inherited == '\0') continue;
        const std::string prefix = std::string(name) + "=";
        bool merged = false;
        for (auto& entry : result) {
            if (entry.starts_with(prefix)) {
                entry = prefix + inherited + ":" + entry.substr(prefix.size());
                merged = true;
            }
        }
        if (!merged) result.push_back(prefix + inherited);
    }
    return result;
}

// The entries of the scratch directories that hold the programs a case may run: the test
// binary's tree (the valgrind runner's wrapper and logs), every binary of the suite, and
// whatever the case names by path.
std::vector<Exposed> exposedEntries(const SandboxRun& run) {
    std::vector<std::string> paths = {run.binary, thisTestBinary()};
    for (const SuiteBinary& binary : kSuiteBinaries)
        paths.push_back(suiteBinary(binary));
    paths.insert(paths.end(), run.wrapper.begin(), run.wrapper.end());
    paths.insert(paths.end(), run.args.begin(), run.args.end());
    std::vector<Exposed> exposed;
    for (const std::string_view directory : kScratchDirectories) {
        for (const std::string& path : paths) {
            if (!path.starts_with(directory) || path.size() <= directory.size() + 1 ||
                path[directory.size()] != '/')
                continue;
            const std::string rest = path.substr(directory.size() + 1);
            const std::string name = rest.substr(0, rest.find('/'));
            if (name.empty() || name == "." || name == "..") continue;
            Exposed entry{std::string(directory), name, std::string(directory) + "/" + name};
            if (std::ranges::none_of(exposed,
                                     [&entry](const Exposed& e) { return e.path == entry.path; }))
                exposed.push_back(std::move(entry));
        }
    }
    return exposed;
}

bool makeRawPty(Fd& master, Fd& slave, std::string& error) {
    int m = -1;
    int s = -1;
    if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
        error = systemText("openpty");
        return false;
    }
    master.reset(m);
    slave.reset(s);
    ::fcntl(m, F_SETFD, FD_CLOEXEC);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    termios mode{};
    if (::tcgetattr(s, &mode) != 0) {
        error = systemText("tcgetattr");
        return false;
    }
    // Raw, so that the tool's LF reaches us as LF and nothing is echoed or translated.
    ::cfmakeraw(&mode);
    if (::tcsetattr(s, TCSANOW, &mode) != 0) {
        error = systemText("tcsetattr");
        return false;
    }
    return true;
}

// Making namespaces, links and routes waits for the kernel's lock on network configuration,
// which the whole machine shares: other suites tearing down namespaces can hold it for many
// seconds. The namespaces and the setup get this long, apart from the binary's own time.
constexpr auto kSetupAllowance = std::chrono::seconds(90);

// Reads every stream to its end while the child runs; kills the child's process group
// once the time is up (the setup's allowance until the binary is executed, then the
// binary's timeoutSeconds), and anything left behind once the child itself has exited.
// Returns whether the control stream (the last one) ended before any kill: with nothing
// written on it, that is the mark of a successful exec.
bool collect(pid_t pid, int pidfd, int timeoutSeconds, Fd (&streams)[4], std::string* (&sinks)[4],
             SandboxResult& result) {
    bool controlEnded = false;
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + kSetupAllowance;
    bool exited = false;
    bool killed = false;
    for (;;) {
        pollfd fds[5];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            fds[i] = pollfd{streams[i].get(), POLLIN, 0};
            if (streams[i].get() >= 0) ++count;
        }
        fds[4] = pollfd{exited ? -1 : pidfd, POLLIN, 0};
        if (count == 0 && exited) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = ::poll(fds, 5, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (killed) break; // something outside the group holds a stream: give up on it
            ::kill(-pid, SIGKILL);
            result.timedOut = !exited;
            killed = true;
            deadline = Clock::now() + std::chrono::seconds(5);
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                streams[i].reset(); // end of stream; a pty master says EIO
                if (i == 3 && !killed) {
                    controlEnded = true;
                    deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
                }
            }
        }
        if (fds[4].fd >= 0 && fds[4].revents != 0) {
            exited = true;
            // The exited child is still a zombie, so its group id cannot have been reused.
            ::kill(-pid, SIGKILL);
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return controlEnded;
}

SandboxResult execute(const SandboxRun& run) {
    SandboxResult result;
    std::string error;
    Pipe out;
    Pipe err;
    Pipe diag;
    Pipe ctl;
    Fd ptyMaster;
    Fd ptySlave;
    if (!makePipe(err, error) || !makePipe(diag, error) || !makePipe(ctl, error) ||
        (run.pty ? !makeRawPty(ptyMaster, ptySlave, error) : !makePipe(out, error))) {
        result.diagnostics = error;
        return result;
    }
    Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (devNull.get() < 0) {
        result.diagnostics = systemText("/dev/null");
        return result;
    }

    std::vector<std::string> setupArgs = {"/bin/sh", "-c", run.setup};
    // The tools a setup runs are the ones the probes found.
    std::vector<std::string> setupEnv = {"PATH=" + toolSearchPath(), "LC_ALL=C"};
    std::vector<std::string> args = run.wrapper;
    args.push_back(run.binary);
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env = toolEnvironment(caseEnvironment(run));

    ChildPlan plan;
    plan.setup = run.setup.empty() ? nullptr : run.setup.c_str();
    plan.setupArgv = pointers(setupArgs);
    plan.setupEnvp = pointers(setupEnv);
    plan.argv = pointers(args);
    plan.envp = pointers(env);
    plan.uidMap = "0 " + std::to_string(::geteuid()) + " 1";
    plan.gidMap = "0 " + std::to_string(::getegid()) + " 1";
    plan.exposed = exposedEntries(run);
    plan.root = ::geteuid() == 0;
    plan.sigpipeIgnored = run.sigpipeIgnored;
    plan.devNull = devNull.get();
    plan.out = run.pty ? ptySlave.get() : out.write.get();
    plan.err = err.write.get();
    plan.diag = diag.write.get();
    plan.ctl = ctl.write.get();

    // Without a reader from the very start: closed after the fork, a child quick enough could
    // write into the pipe before the close and never meet the broken pipe.
    if (run.stdoutReaderGone) out.read.reset();
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.diagnostics = systemText("fork");
        return result;
    }
    if (pid == 0) child(plan);

    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        result.diagnostics = systemText("pidfd_open");
        return result;
    }
    out.write.reset();
    ptySlave.reset();
    err.write.reset();
    diag.write.reset();
    ctl.write.reset();
    devNull.reset();

    std::string control;
    Fd streams[4] = {run.pty ? std::move(ptyMaster) : std::move(out.read), std::move(err.read),
                     std::move(diag.read), std::move(ctl.read)};
    std::string* sinks[4] = {&result.out, &result.err, &result.diagnostics, &control};
    const bool controlEnded = collect(pid, pidfd.get(), run.timeoutSeconds, streams, sinks, result);

    result.ready = controlEnded && control.empty();
    if (!control.empty()) {
        if (!result.diagnostics.empty() && !result.diagnostics.ends_with('\n'))
            result.diagnostics += '\n';
        result.diagnostics += control;
    }
    if (result.timedOut && !controlEnded)
        result.diagnostics += "timed out before the binary was executed";
    return result;
}

} // namespace

std::string suiteBinary(const SuiteBinary& binary) {
    const char* overridden = std::getenv(binary.variable);
    return overridden != nullptr && *overridden != '\0' ? overridden : binary.built;
}

std::string netinvBinary() {
    return suiteBinary(kTool);
}

std::string netinvPlainBinary() {
    return suiteBinary(kPlainTool);
}

std::string thisTestBinary() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::vector<std::string> suiteBinaryEnvironment() {
    std::vector<std::string> env;
    for (const SuiteBinary& binary : kSuiteBinaries)
        env.push_back(std::string(binary.variable) + "=" + suiteBinary(binary));
    return env;
}

SandboxRun suiteRun(const std::string& filter) {
    SandboxRun run;
    run.binary = thisTestBinary();
    run.args = {"--gtest_filter=" + filter, "--gtest_color=no"};
    run.env = suiteBinaryEnvironment();
    run.leakCheck = false;
    return run;
}

SandboxResult runInSandbox(const SandboxRun& run) {
    SandboxResult result = execute(run);
    if (!result.ready)
        ADD_FAILURE() << "the case could not be run in the sandbox\n" << describe(result);
    return result;
}

SandboxResult runProbeInSandbox(const SandboxRun& run) {
    return execute(run);
}

std::optional<Missing> sandboxUnavailable() {
    static const std::optional<Missing> missing = []() -> std::optional<Missing> {
        if (const auto ip = findTool("ip"); !ip) return ip.error();
        if (::geteuid() != 0)
            if (auto userNamespaces = userNamespacesMissing()) return userNamespaces;
        SandboxRun probe;
        probe.setup = "ip link show lo >/dev/null";
        probe.binary = "/bin/true";
        probe.toolPath = false;
        const SandboxResult result = execute(probe);
        if (!result.ready || result.exitStatus != 0) {
            std::string reason = result.diagnostics.empty() ? describe(result) : result.diagnostics;
            while (reason.ends_with('\n'))
                reason.pop_back();
            return Missing{"the e2e sandbox cannot be made here: " + reason, runningInCi()};
        }
        for (const std::string_view kind : {"veth", "bridge"})
            if (auto linkKind = linkKindMissing(kind)) return linkKind;
        return std::nullopt;
    }();
    return missing;
}

bool underValgrind() {
    const char* set = std::getenv("NETINV_E2E_UNDER_VALGRIND");
    return set != nullptr && *set != '\0';
}

void SandboxTest::SetUp() {
    if (underValgrind() && !notUnderValgrind_.empty())
        GTEST_SKIP() << "not under valgrind: " << notUnderValgrind_;
    REQUIRE_MACHINE(sandboxUnavailable());
}

std::string describe(const SandboxResult& result) {
    std::string text;
    if (result.timedOut)
        text += "timed out";
    else if (result.signal != 0)
        text += "killed by signal " + std::to_string(result.signal);
    else
        text += "exit status " + std::to_string(result.exitStatus);
    text += "\n--- stdout ---\n" + result.out;
    text += "\n--- stderr ---\n" + result.err;
    text += "\n--- diagnostics ---\n" + result.diagnostics;
    return text;
}

void expectRun(const SandboxResult& result, const std::string& out, int exitStatus) {
    if (!result.ready) return; // already reported, with the diagnostics
    EXPECT_EQ(result.out, out);
    EXPECT_FALSE(result.timedOut) << describe(result);
    EXPECT_EQ(result.signal, 0) << describe(result);
    EXPECT_EQ(result.exitStatus, exitStatus) << describe(result);
    EXPECT_EQ(result.err, "");
}
