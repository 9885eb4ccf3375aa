#include "report/standard_streams.hpp"

#include "report/output.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) >= 0 || errno != EBADF;
}

// A descriptor on the lowest free number, which is `fd` while the lower ones are open.
int placeholder() {
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd >= 0) return fd;
    return ::eventfd(0, 0);
}

} // namespace

bool holdStandardStreams() {
    bool outputClosed = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (isOpen(fd)) continue;
        // The numbers below `fd` are open by now, so a new descriptor takes `fd` itself.
        if (placeholder() < 0) {
            noteOutputFailure(errno);
            return false;
        }
        if (fd == STDOUT_FILENO) outputClosed = true;
    }
    // Noted once standard error is held, so that its line cannot land in a descriptor of ours.
    if (outputClosed) noteOutputFailure(EBADF);
    return true;
}
