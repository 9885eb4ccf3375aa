// Runs a program in a session of its own, with no controlling terminal, while a named
// namespace entry links to a pseudo-terminal that nobody has as theirs; hangs that terminal
// up while the program is still running, and says whether the program had taken it.
//
//   terminal_hangup ENTRY PROGRAM [ARGUMENT...]
//
// The program's standard output goes through a pipe of one page that is not read until it
// holds half a page: the program is then well past its first lines and, with more than a
// page still to write, cannot have ended. At that point the helper reads tty_nr (field 7 of
// /proc/PID/stat), closes the master side (a hangup of the terminal: SIGHUP for a session
// that has it as its controlling terminal), then passes the rest of the output on and
// reports on standard error:
//
//   tty_nr N
//   running at hangup      (or: ended before the hangup)
//   exit status N          (or: killed by signal N)
//
// Exit status 0 once it has reported, 125 when it could not do its part.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "terminal_hangup: %s: %s\n", what, std::strerror(errno));
    std::exit(125);
}

// Field 7 of /proc/PID/stat; the name in field 2 may hold blanks and parentheses, so the
// fields are counted after its last ')'.
long terminalOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, group = 0, session = 0, terminal = -1;
    fields >> state >> ppid >> group >> session >> terminal;
    return terminal;
}

void passOn(int from) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(1, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            done += w;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminal_hangup ENTRY PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) giveUp("posix_openpt");
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) giveUp("grantpt/unlockpt");
    const char* slave = ::ptsname(master);
    if (slave == nullptr) giveUp("ptsname");
    if (::symlink(slave, argv[1]) != 0) giveUp(argv[1]);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) giveUp("pipe2");
    const int capacity = ::fcntl(out[0], F_SETPIPE_SZ, 4096);
    if (capacity < 0) giveUp("F_SETPIPE_SZ");

    const pid_t pid = ::fork();
    if (pid < 0) giveUp("fork");
    if (pid == 0) {
        // Leader of a new session, as under setsid or a service manager: the first terminal
        // it opens without O_NOCTTY becomes its controlling terminal.
        if (::setsid() < 0) giveUp("setsid");
        if (::dup2(out[1], 1) < 0) giveUp("dup2");
        ::execv(argv[2], argv + 2);
        giveUp(argv[2]);
    }
    ::close(out[1]);

    // Wait for half a page, or for the program to end too soon, however long the program
    // takes to get there: a hang is the sandbox's to end. (Not for a full page: a write that
    // does not fit whole waits with the page not quite full.)
    const auto ended = [pid] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    };
    for (;;) {
        int queued = 0;
        if (::ioctl(out[0], FIONREAD, &queued) != 0) giveUp("FIONREAD");
        if (queued >= capacity / 2 || ended()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long terminal = terminalOf(pid);
    const bool running = !ended();
    ::close(master);

    passOn(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) giveUp("waitpid");
    std::fprintf(stderr, "tty_nr %ld\n%s\n", terminal,
                 running ? "running at hangup" : "ended before the hangup");
    if (WIFEXITED(status))
        std::fprintf(stderr, "exit status %d\n", WEXITSTATUS(status));
    else
        std::fprintf(stderr, "killed by signal %d\n", WTERMSIG(status));
    return 0;
}
