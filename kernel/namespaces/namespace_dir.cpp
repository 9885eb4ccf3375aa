#include "kernel/namespaces/namespace_dir.hpp"

#include "kernel/allocation_guard.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

Result<std::vector<std::string>> readNames(const std::string& path) {
    Directory directory(::opendir(path.c_str()));
    if (!directory) return systemFailure(errno);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0) return systemFailure(errno);
            return names;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
}

Result<std::vector<std::string>> sortedEntries(const std::string& directory) {
    auto names = readNames(directory);
    if (!names) return names;
    // A directory named without its trailing slash still needs one before each entry name.
    const std::string prefix =
        directory.empty() || directory.back() == '/' ? directory : directory + '/';
    std::vector<std::string> entries;
    entries.reserve(names->size());
    std::string path = prefix; // each entry's path is built in place of the one before
    for (std::string& name : *names) {
        path.resize(prefix.size());
        path += name;
        // The entry itself, not what it names: a failure here is the directory's (it can be
        // read but not searched, or its file system fails), and then no entry could be
        // reached, so the whole scan is reported as impossible. An entry whose status is had
        // is left to its open, which follows it to the namespace; a refusal there is that
        // namespace's own and skips it alone. An entry gone since the read was never there.
        struct stat status {};
        if (::lstat(path.c_str(), &status) < 0) {
            if (errno == ENOENT) continue;
            return systemFailure(errno);
        }
        entries.push_back(std::move(name));
    }
    // std::string compares as memcmp does: unsigned bytes, a prefix first.
    std::sort(entries.begin(), entries.end());
    return entries;
}

Result<NamespaceIdentity> identityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) < 0) return systemFailure(errno);
    return NamespaceIdentity{status.st_dev, status.st_ino};
}

// Not a reply that breaks the protocol (Malformed) but a file of the wrong kind, which the
// scan skips as it skips any entry that is no namespace.
std::unexpected<Failure> notNamespaceFile() {
    return fail("not a namespace file", FailureKind::WrongFile);
}

} // namespace

Result<std::vector<std::string>> listNamespaceEntries(const std::string& directory) {
    return guardAllocation([&directory] { return sortedEntries(directory); });
}

Result<NamespaceScan> startNamespaceScan(const NamespaceHandle& origNS,
                                         std::string_view directory) {
    struct statfs fileSystem {};
    if (::fstatfs(origNS.fd(), &fileSystem) < 0) return systemFailure(errno);
    if (fileSystem.f_type != NSFS_MAGIC) return notNamespaceFile();
    auto home = identityOf(origNS.fd());
    if (!home) return std::unexpected(home.error());
    FileDescriptor descriptors(
        ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!descriptors.valid()) return systemFailure(errno);
    return NamespaceScan{directory, *home, std::move(descriptors)};
}

Result<ScannedNamespace> openNamespaceEntry(const NamespaceScan& scan, std::string_view entry) {
    // Built on the stack: the scan opens every entry once for each host veth.
    char path[PATH_MAX];
    if (scan.directory.size() + entry.size() >= sizeof path) return systemFailure(ENAMETOOLONG);
    *std::copy(entry.begin(), entry.end(),
               std::copy(scan.directory.begin(), scan.directory.end(), path)) = '\0';
    // O_PATH resolves the entry, following links as `default -> /proc/1/ns/net` needs, but opens
    // nothing: no driver's open routine runs, no terminal can become the controlling one and
    // a named pipe cannot hold the run up.
    const FileDescriptor location(::open(path, O_PATH | O_CLOEXEC | O_NOCTTY));
    if (!location.valid()) return systemFailure(errno);
    // The namespace file system is one superblock: its files, and only they, have the device
    // of origNS, which the scan has checked to be on it.
    const auto identity = identityOf(location.get());
    if (!identity) return std::unexpected(identity.error());
    if (identity->device != scan.home.device) return notNamespaceFile();
    // setns refuses an O_PATH descriptor (EBADF). The reopen goes through the descriptor, not
    // the entry's path, so it opens the very file just checked, whatever the entry names now.
    char number[16];
    (void)std::snprintf(number, sizeof number, "%d", location.get()); // any int fits in 16
    const int fd = ::openat(scan.descriptors.get(), number, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemFailure(errno);
    return ScannedNamespace{NamespaceHandle(fd), *identity};
}
