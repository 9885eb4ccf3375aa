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

// The calling thread's network namespace, by /proc/thread-self/ns/net.
[[nodiscard]] Result<NamespaceHandle> currentNamespace();

// Closes the handle's descriptor. Linux releases the descriptor even when close reports an
// error, so the handle is -1 afterwards either way: closing the number again could hit a
// descriptor opened since.
Result<void> closeNamespace(NamespaceHandle& handle);

// A namespace as the namespace file system knows it: one inode for each namespace, so the
// same device and inode mean the same namespace, whatever path led to it.
struct NamespaceIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const NamespaceIdentity&, const NamespaceIdentity&) = default;
};

// What a scan of the namespace directory learns and opens once for all its entries: the
// identity of the starting namespace, checked by fstatfs to be on the namespace file system
// (NSFS_MAGIC), and the process's own /proc/self/fd, through which each entry is opened so
// that the reopen looks up one name rather than walking /proc again.
struct NamespaceScan {
    FileDescriptor descriptors;
    NamespaceIdentity home;
};

[[nodiscard]] Result<NamespaceScan> startNamespaceScan(const NamespaceHandle& origNS);

// An entry's namespace, opened for entering.
struct ScannedNamespace {
    NamespaceHandle handle;
    NamespaceIdentity identity; // equal to the scan's home for the starting namespace itself
};

// Opens a namespace file by path for entering. Anything else (a terminal, a device, a
// named pipe, an ordinary file) fails without having been opened for reading or writing
// (the reasons are at the definition).
[[nodiscard]] Result<ScannedNamespace> namespaceFromPath(const std::string& path,
                                                         const NamespaceScan& scan);

// Switches the calling thread's network namespace (and nothing else) into the handle's.
[[nodiscard]] Result<void> enterNamespace(const NamespaceHandle& handle);
