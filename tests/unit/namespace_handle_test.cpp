#include "kernel/namespaces/namespace_handle.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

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

    const std::string directory = std::filesystem::temp_directory_path().string();
    const NamespaceHandle notNamespace(::open(directory.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(notNamespace.fd(), 0) << directory;
    auto refused = startNamespaceScan(notNamespace);
    ASSERT_FALSE(refused) << directory << " taken for a namespace file";
    EXPECT_EQ(refused.error().text, "not a namespace file");
}

} // namespace
