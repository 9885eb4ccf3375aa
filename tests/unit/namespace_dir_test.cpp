#include "kernel/namespaces/namespace_dir.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A fresh directory under the test's temporary directory, removed again at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "netns-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // As the namespace directory is named: with its trailing slash.
    std::string slashed() const { return path_.string() + "/"; }

    void touch(const std::string& name) const { std::ofstream(path_ / name).put('x'); }

private:
    std::filesystem::path path_;
};

TEST(ListNamespaceEntries, SortedByteByByte) {
    const std::pair<const char*, Names> cases[] = {
        {"capitals before lower case", {"Red", "alpha", "blue"}},
        {"no numeric order", {"ns1", "ns10", "ns2"}},
        // 0xC3 sorts after every ASCII byte: compared as unsigned.
        {"UTF-8 after ASCII", {"zeta", "\xc3\xa9t\xc3\xa9"}},
        {"a prefix first", {"blue", "blue-2", "blue2"}},
    };
    for (const auto& [what, sorted] : cases) {
        ScratchDirectory directory;
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            directory.touch(*it);
        auto entries = listNamespaceEntries(directory.slashed());
        ASSERT_TRUE(entries) << what << ": " << entries.error().text;
        EXPECT_EQ(*entries, sorted) << what;
    }
}

TEST(ListNamespaceEntries, EveryKindOfEntryWithoutDotAndDotDot) {
    ScratchDirectory directory;
    directory.touch("blue");
    std::filesystem::create_directory(directory.slashed() + "sub");
    // lstat does not follow the link, so a link to nothing is still an entry.
    std::filesystem::create_symlink(directory.slashed() + "nowhere",
                                    directory.slashed() + "dangling");
    ASSERT_EQ(::mkfifo((directory.slashed() + "pipe").c_str(), 0600), 0);
    auto entries = listNamespaceEntries(directory.slashed());
    ASSERT_TRUE(entries) << entries.error().text;
    EXPECT_EQ(*entries, (Names{"blue", "dangling", "pipe", "sub"}));
}

TEST(ListNamespaceEntries, DirectoryNamedWithoutItsTrailingSlash) {
    ScratchDirectory directory;
    directory.touch("blue");
    directory.touch("Red");
    std::string bare = directory.slashed();
    bare.pop_back();
    auto entries = listNamespaceEntries(bare);
    ASSERT_TRUE(entries) << entries.error().text;
    EXPECT_EQ(*entries, (Names{"Red", "blue"}));
}

TEST(ListNamespaceEntries, EmptyDirectory) {
    ScratchDirectory directory;
    auto entries = listNamespaceEntries(directory.slashed());
    ASSERT_TRUE(entries) << entries.error().text;
    EXPECT_EQ(*entries, Names{});
}

TEST(ListNamespaceEntries, MissingDirectoryFails) {
    ScratchDirectory directory;
    auto entries = listNamespaceEntries(directory.slashed() + "netns/");
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error().text, "no such file or directory");
}

TEST(ListNamespaceEntries, FileInPlaceOfTheDirectoryFails) {
    ScratchDirectory directory;
    directory.touch("netns");
    auto entries = listNamespaceEntries(directory.slashed() + "netns/");
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error().text, "not a directory");
}

// A scan starts only from a namespace file: the device of origNS is what tells an entry on
// the namespace file system from any other file, so a handle on some other file system would
// let any file of that file system pass for a namespace.
TEST(StartNamespaceScan, OnlyFromAFileOfTheNamespaceFileSystem) {
    auto current = currentNamespace();
    ASSERT_TRUE(current) << current.error().text;
    auto scan = startNamespaceScan(*current);
    ASSERT_TRUE(scan) << scan.error().text;
    struct stat status {};
    ASSERT_EQ(::fstat(current->fd(), &status), 0);
    EXPECT_EQ(scan->home, (NamespaceIdentity{status.st_dev, status.st_ino}));
    EXPECT_TRUE(scan->descriptors.valid());
    EXPECT_EQ(scan->directory, "/var/run/netns/");

    const std::string directory = std::filesystem::temp_directory_path().string();
    const NamespaceHandle notNamespace(::open(directory.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(notNamespace.fd(), 0) << directory;
    auto refused = startNamespaceScan(notNamespace);
    ASSERT_FALSE(refused) << directory << " taken for a namespace file";
    EXPECT_EQ(refused.error().text, "not a namespace file");
    EXPECT_EQ(refused.error().kind, FailureKind::WrongFile);
}

// An entry of the scan's directory that is no namespace file is refused after the O_PATH
// open, before anything could be opened for reading.
TEST(OpenNamespaceEntry, AnOrdinaryFileIsNoNamespace) {
    ScratchDirectory directory;
    directory.touch("blue");
    auto current = currentNamespace();
    ASSERT_TRUE(current) << current.error().text;
    const std::string slashed = directory.slashed();
    auto scan = startNamespaceScan(*current, slashed);
    ASSERT_TRUE(scan) << scan.error().text;
    auto refused = openNamespaceEntry(*scan, "blue");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FailureKind::WrongFile);
    auto missing = openNamespaceEntry(*scan, "red");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "no such file or directory");
}

// The entry's path is the scan's directory and its name: a link there to the starting
// namespace's own file opens that namespace.
TEST(OpenNamespaceEntry, ALinkToANamespaceFileOpensThatNamespace) {
    ScratchDirectory directory;
    std::filesystem::create_symlink("/proc/thread-self/ns/net", directory.slashed() + "home");
    auto current = currentNamespace();
    ASSERT_TRUE(current) << current.error().text;
    const std::string slashed = directory.slashed();
    auto scan = startNamespaceScan(*current, slashed);
    ASSERT_TRUE(scan) << scan.error().text;
    auto home = openNamespaceEntry(*scan, "home");
    ASSERT_TRUE(home) << home.error().text;
    EXPECT_EQ(home->identity, scan->home);
    EXPECT_GE(home->handle.fd(), 0);
}

} // namespace
