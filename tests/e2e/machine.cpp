/*
 * Answers whether the test machine has a tool, user namespaces, a pseudo-terminal, a tun device or
 * a given link kind, by trying the thing out rather than reading configuration. A refusal comes
 * back as a Missing, whose flag separates a skip from a failure under CI. Results are kept in
 * function-local statics for the life of the process, so a later change of PATH or of the machine
 * goes unseen. Tool lookups walk the list built by toolSearchPath, while the tun and link probes
 * run a setup command in the sandbox and judge its outcome.
 */
#include "machine.hpp"

#include "sandbox.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pty.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The tools the README lists as prerequisites, with the Debian package that brings each.
struct Prerequisite {
    std::string_view tool;
    std::string_view package;
};

// Being listed here has two effects in findTool: the message names the package, and absence fails
// the case under CI. A tool left out is only ever skipped.
constexpr Prerequisite kPrerequisites[] = {
    {"ip", "iproute2"},        {"strace", "strace"},     {"setpriv", "util-linux"},
    {"capsh", "libcap2-bin"},  {"valgrind", "valgrind"}, {"unshare", "util-linux"},
    {"prlimit", "util-linux"},
};

std::optional<std::string_view> packageOf(std::string_view tool) {
    for (const Prerequisite& prerequisite : kPrerequisites)
        if (prerequisite.tool == tool) return prerequisite.package;
    return std::nullopt;
}

// The reason a probe run in the sandbox failed, on one line.
std::string whyProbeFailed(const SandboxResult& result) {
    std::string text = result.diagnostics.empty() ? describe(result) : result.diagnostics;
    // Trailing newlines go first, or the loop below would turn them into a dangling "; ": "a\nb\n"
    // becomes "a; b".
    while (text.ends_with('\n'))
        text.pop_back();
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "; ");
    return text;
}

std::optional<Missing> skipBecause(std::string reason) {
    return Missing{std::move(reason), false};
}

// What every machine that runs the suite's CI has (user namespaces for an ordinary user, the
// link kinds the cases build): without it the cases would prove nothing, so under CI that
// fails them rather than passing them as skipped.
std::optional<Missing> missingUnlessCi(std::string reason) {
    // CI is asked when the probe runs, and callers store the answer with the reason.
    return Missing{std::move(reason), runningInCi()};
}

// Runs the command with no input and says, on one line, why it failed; nothing when it
// exited 0.
std::optional<std::string> commandFails(const std::vector<std::string>& command) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies dup2 makes on
    // 1 and 2 lose the flag and survive.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::string("pipe2: ") + std::strerror(errno);
    // argv points into these copies, so args must stay untouched until the exec. Building both
    // before the fork leaves the child nothing to allocate.
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The command gets an empty environment, and execve does no PATH search, so command[0] has to
    // be a path.
    char* const envp[] = {nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("fork: ") + std::strerror(error);
    }
    // The child makes only plain system calls and leaves by _exit, so it neither flushes stdio
    // buffers copied from the parent nor runs its exit handlers. A failed exec shows up as status
    // 127.
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(fds[1]);
    // Output is drained before waiting: a child blocked on a full pipe would never exit. End of
    // file arrives only because the parent has closed its own write end.
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::string("waitpid: ") + std::strerror(errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    // Only the first line is kept, as the reason must fit on one.
    if (const auto end = output.find('\n'); end != std::string::npos) output.resize(end);
    return output.empty() ? "exit status " + std::to_string(WEXITSTATUS(status)) : output;
}

// A tool that is there but cannot work on this machine: strace where ptrace is refused
// (a container's seccomp profile, Yama's ptrace_scope 3). That is the machine's choice, so
// it is a skip even under CI.
std::optional<Missing> unusable(std::string_view name, const std::string& path) {
    if (name != "strace") return std::nullopt;
    // The trace itself goes to /dev/null, so what the pipe collects is strace's own complaint.
    if (const auto why = commandFails({path, "-f", "-o", "/dev/null", "/bin/true"}))
        return skipBecause("strace cannot trace here: " + *why);
    return std::nullopt;
}

} // namespace

const std::string& toolSearchPath() {
    static const std::string path = [] {
        const char* inherited = std::getenv("PATH");
        std::string result = inherited != nullptr ? inherited : "";
        // Colons at both ends let whole entries be compared: "/bin" is not mistaken for part of
        // "/usr/bin".
        const std::string delimited = ":" + result + ":";
        // Missing directories are appended, so the inherited order wins. PATH "/usr/bin:/bin"
        // gains ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/sbin"; an empty PATH yields the six
        // without a leading colon.
        for (const char* dir :
             {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"})
            if (delimited.find(std::string(":") + dir + ":") == std::string::npos)
                result += (result.empty() ? "" : ":") + std::string(dir);
        return result;
    }();
    return path;
}

std::expected<std::string, Missing> findTool(std::string_view name) {
    static std::mutex lock;
    struct Found {
        std::optional<std::string> path;
        std::optional<Missing> missing; // there, but of no use here
    };
    static std::map<std::string, Found, std::less<>> found;
    // Held through the search and the strace trial, so simultaneous callers wait for one result
    // instead of repeating the work.
    const std::scoped_lock guard(lock);
    auto entry = found.find(name);
    if (entry == found.end()) {
        std::optional<std::string> path;
        std::string_view dirs = toolSearchPath();
        while (!path) {
            const auto colon = dirs.find(':');
            const std::string_view dir = dirs.substr(0, colon);
            // An empty entry is the current directory, which is no place to look for tools.
            if (dir.starts_with('/')) {
                std::string candidate = std::string(dir) + "/" + std::string(name);
                struct stat file {};
                // The regular-file test turns away directories, which can also pass X_OK, and a
                // device such as /dev/null mounted over a tool to hide it.
                if (::stat(candidate.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
                    ::access(candidate.c_str(), X_OK) == 0)
                    path = std::move(candidate);
            }
            if (colon == std::string_view::npos) break;
            dirs.remove_prefix(colon + 1);
        }
        std::optional<Missing> missing;
        if (path) missing = unusable(name, *path);
        // Failures are stored too, so an absent tool is searched for once.
        entry = found.emplace(std::string(name), Found{std::move(path), std::move(missing)}).first;
    }
    // Comes before the path check because an unusable tool has its path set as well.
    if (entry->second.missing) return std::unexpected(*entry->second.missing);
    if (entry->second.path) return *entry->second.path;
    std::string reason = std::string(name) + " is not on PATH or in the system directories";
    const auto package = packageOf(name);
    if (package) reason += ": install the Debian package " + std::string(*package);
    // Unlike the stored search result, this flag is worked out on each call.
    return std::unexpected(Missing{std::move(reason), package.has_value() && runningInCi()});
}

std::optional<Missing> userNamespacesMissing() {
    static const std::optional<Missing> missing = []() -> std::optional<Missing> {
        // The attempt is made in a child, since unshare would move the test process itself into
        // the new namespace. It also needs a single-threaded caller, which a forked child is.
        const pid_t pid = ::fork();
        if (pid < 0) return skipBecause(std::string("fork: ") + std::strerror(errno));
        // The child hands its errno back as the exit status: EPERM, for instance, arrives as 1 and
        // is turned into text below.
        if (pid == 0) ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : errno);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return skipBecause(std::string("waitpid: ") + std::strerror(errno));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
        // Zero here means that a signal ended the child, as a normal exit with 0 has already
        // returned.
        const int error = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        return missingUnlessCi(std::string("this user cannot make a user namespace: unshare: ") +
                               (error != 0 ? std::strerror(error) : "killed"));
    }();
    return missing;
}

std::optional<Missing> ptyMissing() {
    static const std::optional<Missing> missing = []() -> std::optional<Missing> {
        int master = -1;
        int slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return skipBecause(std::string("no pseudo-terminal: openpty: ") + std::strerror(errno));
        ::close(master);
        ::close(slave);
        return std::nullopt;
    }();
    return missing;
}

std::optional<Missing> tunMissing() {
    static const std::optional<Missing> missing = []() -> std::optional<Missing> {
        // The device's own permission decides first; inside the sandbox's user namespace the
        // same user opens it, so a refusal here is a refusal there.
        const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return skipBecause(std::string("/dev/net/tun cannot be opened by this user: ") +
                               std::strerror(errno));
        ::close(fd);
        // The sandbox's own verdict is passed on unchanged, including whether it fails the case.
        if (auto gap = sandboxUnavailable()) return gap;
        SandboxRun probe;
        probe.setup = "ip tuntap add dev probe0 mode tun";
        // The setup does the real work; /bin/true merely gives the sandbox a program that
        // succeeds.
        probe.binary = "/bin/true";
        probe.toolPath = false;
        const SandboxResult result = runProbeInSandbox(probe);
        if (result.ready && result.exitStatus == 0) return std::nullopt;
        return skipBecause("the sandbox cannot make a tun device: " + whyProbeFailed(result));
    }();
    return missing;
}

std::optional<Missing> linkKindMissing(std::string_view kind) {
    static std::mutex lock;
    static std::map<std::string, std::optional<Missing>, std::less<>> probed;
    const std::scoped_lock guard(lock);
    if (const auto known = probed.find(kind); known != probed.end()) return known->second;
    const std::string name(kind);
    SandboxRun probe;
    // A veth is made as a pair, so its other end is named too: "ip link add probe0 type veth peer
    // name probe1".
    probe.setup = "ip link add probe0 type " + name + (kind == "veth" ? " peer name probe1" : "");
    probe.binary = "/bin/true";
    probe.toolPath = false;
    const SandboxResult result = runProbeInSandbox(probe);
    std::optional<Missing> missing;
    if (!result.ready || result.exitStatus != 0)
        missing = missingUnlessCi("the sandbox cannot make a link of type " + name + ": " +
                                  whyProbeFailed(result));
    // Success is stored as an empty optional, and a failure keeps the CI flag of the first request
    // for that kind.
    probed.emplace(name, missing);
    return missing;
}
