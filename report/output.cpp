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
// standard output, and a failure of it holds for the rest of the run. The tool runs one
// thread by design, so nothing guards them.
std::string pending;
bool failed = false;

// Waits until `fd` takes more bytes. Zero when it does, or when the next write will tell
// what is wrong with it (hang-up, error, not open); else the poll's error number.
int waitUntilWritable(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Writes every byte of `bytes` to `fd`: a descriptor that would block is waited on (whoever
// started the tool made it non-blocking, and its reader is slower than the tool), a short
// write goes on from where it stopped, an interrupted one is tried again. Zero once all is
// written, else the error number that ended it. A broken pipe never returns here: SIGPIPE
// has ended the process.
int writeWhole(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            // tried again
        } else if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (const int error = waitUntilWritable(fd); error != 0) return error;
        } else {
            return errno;
        }
    }
    return 0;
}

} // namespace

void print(std::string_view piece) {
    if (!failed) pending.append(piece);
}

std::string* pendingOutput() {
    return failed ? nullptr : &pending;
}

void flushOutput() noexcept {
    if (!failed)
        if (const int error = writeWhole(STDOUT_FILENO, pending); error != 0)
            noteOutputFailure(error);
    pending.clear();
}

bool closeOutput() noexcept {
    if (failed) return false;
    // Interrupted too: Linux has closed the descriptor, but whether the file system took what
    // it held is not known.
    if (::close(STDOUT_FILENO) < 0) noteOutputFailure(errno);
    return !failed;
}

bool outputFailed() {
    return failed;
}

void noteOutputFailure(int errorNumber) noexcept {
    if (failed) return;
    failed = true;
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
    // The same care as the report gets, so that the line arrives whole; should standard
    // error fail otherwise, the exit status is left to tell.
    (void)writeWhole(STDERR_FILENO, std::string_view(line, length));
}

void restoreBrokenPipeSignal() {
    (void)std::signal(SIGPIPE, SIG_DFL); // fails only for a signal number that is not one
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);
}
