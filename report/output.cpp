#include "report/output.hpp"

#include "kernel/error_text.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Process-wide, like the descriptor they stand for: every printer at any depth writes to
// standard output, and a failure of it holds for the rest of the run.
std::string& pending() {
    static std::string buffer;
    return buffer;
}

bool& failed() {
    static bool flag = false;
    return flag;
}

// Waits until standard output takes more bytes. Zero when it does, or when the next write
// will tell what is wrong with it (hang-up, error, not open); else the poll's error number.
int waitUntilWritable() {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    while (::poll(&out, 1, -1) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

} // namespace

void print(std::string_view piece) {
    if (!failed()) pending().append(piece);
}

void flushOutput() noexcept {
    std::string& buffer = pending();
    std::string_view left = buffer;
    while (!left.empty() && !failed()) {
        const ssize_t written = ::write(STDOUT_FILENO, left.data(), left.size());
        if (written > 0) {
            left.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        // A broken pipe never gets here: SIGPIPE has ended the process.
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard output was made non-blocking by whoever started the tool, and its
            // reader is slower than the report: wait for room instead of dropping bytes.
            if (const int error = waitUntilWritable(); error != 0) noteOutputFailure(error);
            continue;
        }
        noteOutputFailure(errno);
    }
    buffer.clear();
}

bool outputFailed() {
    return failed();
}

void noteOutputFailure(int errorNumber) noexcept {
    if (failed()) return;
    failed() = true;
    char line[256];
    std::size_t length = 0;
    auto append = [&](std::string_view piece) {
        piece = piece.substr(0, sizeof line - 1 - length);
        piece.copy(line + length, piece.size());
        length += piece.size();
    };
    append("netinv: write error: ");
    try {
        append(systemErrorText(errorNumber));
    } catch (const std::bad_alloc&) {
        // Memory has run out as well: the C library's description, as the text would begin.
        const char* description = strerrordesc_np(errorNumber);
        const std::size_t first = length;
        append(description != nullptr ? description : "unknown error");
        if (line[first] >= 'A' && line[first] <= 'Z') line[first] += 'a' - 'A';
    }
    line[length++] = '\n'; // the pieces leave room for it
    std::string_view left(line, length);
    // Should standard error fail as well, the exit status is left to tell.
    while (!left.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, left.data(), left.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(written));
    }
}

void restoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);
}
