#include "kernel/namespace_handle.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <format>

#include "kernel/error_text.hpp"

NamespaceHandle& NamespaceHandle::operator=(NamespaceHandle&& other) noexcept {
    if (this != &other) {
        (void)closeNamespace(*this);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

NamespaceHandle::~NamespaceHandle() { (void)closeNamespace(*this); }

Result<NamespaceHandle> currentNamespace() {
    const std::string path = std::format("/proc/{}/task/{}/ns/net", ::getpid(), ::gettid());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(systemErrorText(errno));
    return NamespaceHandle(fd);
}

Result<void> closeNamespace(NamespaceHandle& handle) {
    if (handle.fd_ < 0) return {};
    const int result = ::close(std::exchange(handle.fd_, -1));
    if (result < 0) return fail(systemErrorText(errno));
    return {};
}

Result<NamespaceHandle> namespaceFromPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(systemErrorText(errno));
    return NamespaceHandle(fd);
}

Result<void> enterNamespace(const NamespaceHandle& handle) {
    if (::setns(handle.fd(), CLONE_NEWNET) < 0) return fail(systemErrorText(errno));
    return {};
}
