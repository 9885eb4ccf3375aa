#pragma once

#include "kernel/failure.hpp"
#include "kernel/file_descriptor.hpp"

#include <string>
#include <sys/types.h>
#include <utility>

// An open descriptor on a network namespace, -1 once closed. It closes itself if its owner
// has not, so that no path leaks it.
class NamespaceHandle {
public:
    NamespaceHandle() = default;
    explicit NamespaceHandle(int fd) : fd_(fd) {}
    NamespaceHandle(NamespaceHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    NamespaceHandle& operator=(NamespaceHandle&& other) noexcept;
    NamespaceHandle(const NamespaceHandle&) = delete;
    NamespaceHandle& operator=(const NamespaceHandle&) = delete;
    ~NamespaceHandle();

    [[nodiscard]] int fd() const { return fd_; }

private:
    friend Result<void> closeNamespace(NamespaceHandle& handle);
    int fd_ = -1;
};

// The calling thread's network namespace, by its /proc/PID/task/TID/ns/net file.
[[nodiscard]] Result<NamespaceHandle> currentNamespace();

// Closes the handle's descriptor. Linux releases the descriptor even when close reports an
// error, so the handle is -1 afterwards either way: closing the number again could hit a
// descriptor opened since.
Result<void> closeNamespace(NamespaceHandle& handle);

// The process's own /proc/self/fd, through which namespaceFromPath opens what it has
// resolved. Held for a whole scan of the namespace directory, so that each reopen looks up
// one name rather than walking /proc again.
struct DescriptorDirectory {
    FileDescriptor fd;
};

[[nodiscard]] Result<DescriptorDirectory> openDescriptorDirectory();

// Opens a namespace file by path for entering. Anything else (a terminal, a device, a
// named pipe, an ordinary file) fails without having been opened for reading or writing: the
// path is resolved with O_PATH, the file system checked to be the namespace one, and only
// then is the file opened, through the O_PATH descriptor's entry in `descriptors`.
[[nodiscard]] Result<NamespaceHandle> namespaceFromPath(const std::string& path,
                                                        const DescriptorDirectory& descriptors);

// A namespace as the namespace file system knows it: one inode for each namespace, so the
// same device and inode mean the same namespace, whatever path led to it.
struct NamespaceIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const NamespaceIdentity&, const NamespaceIdentity&) = default;
};

// The identity of the handle's namespace, by fstat.
[[nodiscard]] Result<NamespaceIdentity> namespaceIdentity(const NamespaceHandle& handle);

// Switches the calling thread's network namespace (and nothing else) into the handle's.
[[nodiscard]] Result<void> enterNamespace(const NamespaceHandle& handle);
