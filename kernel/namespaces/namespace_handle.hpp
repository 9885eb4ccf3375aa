#pragma once

#include "kernel/failure.hpp"
#include "kernel/file_descriptor.hpp"

// An open descriptor on a network namespace, -1 once closed. It closes itself if its owner
// has not, so that no path leaks it.
class NamespaceHandle {
public:
    NamespaceHandle() = default;
    explicit NamespaceHandle(int fd) : descriptor_(fd) {}

    [[nodiscard]] int fd() const { return descriptor_.get(); }

private:
    friend Result<void> closeNamespace(NamespaceHandle& handle);
    FileDescriptor descriptor_;
};

// The calling thread's network namespace, by /proc/thread-self/ns/net.
[[nodiscard]] Result<NamespaceHandle> currentNamespace();

// Closes the handle's descriptor. Linux releases the descriptor even when close reports an
// error, so the handle is -1 afterwards either way: closing the number again could hit a
// descriptor opened since.
Result<void> closeNamespace(NamespaceHandle& handle);

// Switches the calling thread's network namespace (and nothing else) into the handle's.
[[nodiscard]] Result<void> enterNamespace(const NamespaceHandle& handle);
