#include "kernel/namespaces/namespace_handle.hpp"

#include "kernel/file_descriptor.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

NamespaceHandle& NamespaceHandle::operator=(NamespaceHandle&& other) noexcept {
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
    // /proc/thread-self names the calling thread as the pid namespace of /proc counts it; a pid
    // from getpid() would be counted in the tool's own pid namespace, and under another /proc
    // could name another process. A thread that /proc does not show fails the open.
    const int fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemFailure(errno);
    return NamespaceHandle(fd);
}

Result<void> closeNamespace(NamespaceHandle& handle) {
    if (handle.fd_ < 0) return {};
    const int result = ::close(std::exchange(handle.fd_, -1));
    if (result < 0) return systemFailure(errno);
    return {};
}

namespace {

Result<NamespaceIdentity> identityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) < 0) return systemFailure(errno);
    return NamespaceIdentity{status.st_dev, status.st_ino};
}

} // namespace

Result<NamespaceScan> startNamespaceScan(const NamespaceHandle& origNS) {
    struct statfs fileSystem {};
    if (::fstatfs(origNS.fd(), &fileSystem) < 0) return systemFailure(errno);
    if (fileSystem.f_type != NSFS_MAGIC) return fail("not a namespace file");
    auto home = identityOf(origNS.fd());
    if (!home) return std::unexpected(home.error());
    FileDescriptor descriptors(
        ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!descriptors.valid()) return systemFailure(errno);
    return NamespaceScan{std::move(descriptors), *home};
}

Result<ScannedNamespace> namespaceFromPath(const std::string& path, const NamespaceScan& scan) {
    // O_PATH resolves the entry, following links as `default -> /proc/1/ns/net` needs, but opens
    // nothing: no driver's open routine runs, no terminal can become the controlling one and
    // a named pipe cannot hold the run up.
    const FileDescriptor location(::open(path.c_str(), O_PATH | O_CLOEXEC | O_NOCTTY));
    if (!location.valid()) return systemFailure(errno);
    // The namespace file system is one superblock: its files, and only they, have the device
    // of origNS, which the scan has checked to be on it.
    const auto identity = identityOf(location.get());
    if (!identity) return std::unexpected(identity.error());
    if (identity->device != scan.home.device) return fail("not a namespace file");
    // setns refuses an O_PATH descriptor (EBADF). The reopen goes through the descriptor, not
    // the entry's path, so it opens the very file just checked, whatever the entry names now.
    char number[16];
    (void)std::snprintf(number, sizeof number, "%d", location.get()); // any int fits in 16
    const int fd = ::openat(scan.descriptors.get(), number, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemFailure(errno);
    return ScannedNamespace{NamespaceHandle(fd), *identity};
}

Result<void> enterNamespace(const NamespaceHandle& handle) {
    if (::setns(handle.fd(), CLONE_NEWNET) < 0) return systemFailure(errno);
    return {};
}
