// Runs a program under strace with standard output on /dev/full and standard error on a
// non-blocking pipe that is already full when the program starts, and empties that pipe
// only once strace's record shows the program waiting for room on it:
//
//   full_stderr STRACE PROGRAM [ARGUMENT...]
//
// Reports on standard output, in this order:
//
//   waited for standard error          (or: did not wait for standard error)
//   BYTES                              what the program wrote on standard error, as written
//   exit status N                      (or: killed by signal N)
//
// strace's record goes to standard error. Exit status 0 once it has reported, 125 when it
// could not do its part.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "full_stderr: %s: %s\n", what, std::strerror(errno));
    std::exit(125);
}

// The call strace writes as soon as the program enters it: a wait for room on descriptor 2.
constexpr const char* kWaitOnStandardError = "poll([{fd=2, events=POLLOUT}]";

// Writes into the pipe until it refuses a single byte more, and returns how many it took.
std::size_t fill(int fd) {
    std::size_t filled = 0;
    const std::string page(4096, 'f');
    for (std::size_t chunk = page.size(); chunk > 0; chunk = chunk == 1 ? 0 : 1) {
        for (;;) {
            const ssize_t written = ::write(fd, page.data(), chunk);
            if (written > 0) {
                filled += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EAGAIN) break;
            giveUp("filling the pipe");
        }
    }
    return filled;
}

// Reads what is there; false at the end of the stream.
bool readSome(int fd, std::string& into) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, -1) < 0 && errno != EINTR) giveUp("poll");
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EAGAIN && errno != EINTR) giveUp("read");
    return got != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: full_stderr STRACE PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    int err[2];
    int record[2];
    if (::pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(record, O_CLOEXEC) != 0)
        giveUp("pipe2");
    const std::size_t filled = fill(err[1]);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) giveUp("/dev/full");

    std::vector<char*> args = {argv[1],
                               const_cast<char*>("-qq"),
                               const_cast<char*>("-o"),
                               const_cast<char*>("/dev/fd/3"),
                               const_cast<char*>("-e"),
                               const_cast<char*>("trace=write,poll"),
                               const_cast<char*>("-e"),
                               const_cast<char*>("signal=none")};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) giveUp("fork");
    if (child == 0) {
        if (::dup2(full, 1) < 0 || ::dup2(err[1], 2) < 0 || ::dup2(record[1], 3) < 0) ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(err[1]);
    ::close(record[1]);
    ::close(full);

    // Nothing is taken out of the pipe before the program waits on it, or before strace has
    // ended without it having waited.
    std::string trace;
    bool waited = false;
    while (!waited && readSome(record[0], trace))
        waited = trace.find(kWaitOnStandardError) != std::string::npos;

    std::string written;
    while (readSome(err[0], written)) {
    }
    while (readSome(record[0], trace)) {
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) giveUp("waitpid");

    std::fputs(trace.c_str(), stderr);
    std::printf("%s for standard error\n", waited ? "waited" : "did not wait");
    if (written.size() < filled) {
        std::printf("the pipe gave back %zu of the %zu bytes it was filled with\n", written.size(),
                    filled);
        return 0;
    }
    std::fwrite(written.data() + filled, 1, written.size() - filled, stdout);
    if (WIFEXITED(status))
        std::printf("exit status %d\n", WEXITSTATUS(status));
    else
        std::printf("killed by signal %d\n", WTERMSIG(status));
    return 0;
}
