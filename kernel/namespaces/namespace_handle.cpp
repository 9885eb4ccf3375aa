#include "kernel/namespaces/namespace_handle.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

Result<NamespaceHandle> currentNamespace() {
    // /proc/thread-self names the calling thread as the pid namespace of /proc counts it; a pid
    // from getpid() would be counted in the tool's own pid namespace, and under another /proc
    // could name another process. A thread that /proc does not show fails the open.
    const int fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemFailure(errno);
    return NamespaceHandle(fd);
}

Result<void> closeNamespace(NamespaceHandle& handle) {
    const int fd = handle.descriptor_.release();
    if (fd >= 0 && ::close(fd) < 0) return systemFailure(errno);
    return {};
}

Result<void> enterNamespace(const NamespaceHandle& handle) {
    if (::setns(handle.fd(), CLONE_NEWNET) < 0) return systemFailure(errno);
    return {};
}
