#include "kernel/namespaces/namespace_dir.hpp"

#include "kernel/allocation_guard.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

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

} // namespace

Result<std::vector<std::string>> listNamespaceEntries(const std::string& directory) {
    return guardAllocation([&directory] { return sortedEntries(directory); });
}
