#include "kernel/namespaces/namespace_dir.hpp"

#include <cstdlib>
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

} // namespace
