#pragma once

#include "kernel/failure.hpp"
#include "kernel/file_descriptor.hpp"
#include "kernel/namespaces/namespace_handle.hpp"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The scan of the directory of named network namespaces, all of it: where the directory is,
// the listing of its entries, what a scan opens once for all of them, and the opening of
// one entry for entering.

// Each entry names a file bound to one network namespace. A literal, not a std::string, so
// that nothing is built (and nothing can throw) before main.
inline constexpr char namedNamespaceDirectory[] = "/var/run/netns/";

// The entry names of a directory, without "." and "..", sorted byte by byte as unsigned
// values. The whole directory is read first, then each entry's status is asked without
// following links (the reason is at the definition): an entry that vanished meanwhile is
// dropped, any other failure fails the listing.
[[nodiscard]] Result<std::vector<std::string>> listNamespaceEntries(const std::string& directory);

// A namespace as the namespace file system knows it: one inode for each namespace, so the
// same device and inode mean the same namespace, whatever path led to it.
struct NamespaceIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const NamespaceIdentity&, const NamespaceIdentity&) = default;
};

// What a scan of a namespace directory learns and opens once for all its entries: the
// directory, the identity of the starting namespace, checked by fstatfs to be on the
// namespace file system (NSFS_MAGIC), and the process's own /proc/self/fd, through which
// each entry is opened so that the reopen looks up one name rather than walking /proc again.
struct NamespaceScan {
    std::string_view directory; // with its trailing slash
    NamespaceIdentity home;
    FileDescriptor descriptors;
};

[[nodiscard]] Result<NamespaceScan>
startNamespaceScan(const NamespaceHandle& origNS,
                   std::string_view directory = namedNamespaceDirectory);

// An entry's namespace, opened for entering.
struct ScannedNamespace {
    NamespaceHandle handle;
    NamespaceIdentity identity; // equal to the scan's home for the starting namespace itself
};

// Opens the namespace file that the entry of the scan's directory names, for entering.
// Anything else (a terminal, a device, a named pipe, an ordinary file) fails without having
// been opened for reading or writing (the reasons are at the definition); a file of another
// file system fails as FailureKind::WrongFile.
[[nodiscard]] Result<ScannedNamespace> openNamespaceEntry(const NamespaceScan& scan,
                                                          std::string_view entry);
