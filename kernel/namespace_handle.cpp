/*
 * Opens, closes and enters network namespaces through descriptors held by handles. A descriptor
 * comes from the calling thread's /proc entry or a path, and setns takes it to switch the thread.
 */
#include "kernel/namespace_handle.hpp"

#include "kernel/allocation_guard.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

NamespaceHandle& NamespaceHandle::operator=(NamespaceHandle&& other) noexcept {
    // Without this test a self-move would close the descriptor and leave -1.
    if (this != &other) {
        (void)closeNamespace(*this);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

NamespaceHandle::~NamespaceHandle() {
    (void)closeNamespace(*this);
}

Result<NamespaceHandle> currentNamespace() {
    return guardAllocation([]() -> Result<NamespaceHandle> {
        // Threads of one process can be in different network namespaces, so the path names the
        // thread as well.
        const std::string path = "/proc/" + std::to_string(::getpid()) + "/task/" +
                                 std::to_string(::gettid()) + "/ns/net";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return systemFailure(errno);
        return NamespaceHandle(fd);
    });
}

Result<void> closeNamespace(NamespaceHandle& handle) {
    if (handle.fd_ < 0) return {};
    const int result = ::close(std::exchange(handle.fd_, -1));
    if (result < 0) return systemFailure(errno);
    return {};
}

Result<NamespaceHandle> namespaceFromPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return systemFailure(errno);
    return NamespaceHandle(fd);
}

Result<void> enterNamespace(const NamespaceHandle& handle) {
    // CLONE_NEWNET makes setns refuse a descriptor of another kind of namespace.
    if (::setns(handle.fd(), CLONE_NEWNET) < 0) return systemFailure(errno);
    return {};
}
