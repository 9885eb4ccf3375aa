#include "report/output.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>

namespace {

std::string& pending() {
    static std::string buffer;
    return buffer;
}

} // namespace

void print(std::string_view piece) {
    pending().append(piece);
}

void flushOutput() {
    std::string& buffer = pending();
    std::string_view left = buffer;
    while (!left.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, left.data(), left.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            break; // a failed write is not the report's concern; the rest of it goes on
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer.clear();
}

void restoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);
}
