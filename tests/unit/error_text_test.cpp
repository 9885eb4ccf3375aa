/*
 * Checks that systemErrorText gives fixed English text for an errno number, and "errno N" where it
 * has none. One test walks a table; the other first switches the process to a German locale in
 * which strerror is translated, then expects the same English. Locale and LOCPATH are
 * process-wide, so that test resets both before it skips or fails.
 */
#include "kernel/error_text.hpp"
#include "tests/running_in_ci.hpp"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

TEST(SystemErrorText, DescriptionsAndNumbers) {
    // Gaps inside the range (41, 58) fall back to the number just as 133 and 200 do. The sign
    // counts: 22 is "invalid argument", but -22 stays "errno -22".
    const std::pair<int, const char*> cases[] = {
        {2, "no such file or directory"},
        {13, "permission denied"},
        {97, "address family not supported by protocol"},
        {11, "resource temporarily unavailable"},
        {22, "invalid argument"},
        {1, "operation not permitted"},
        {110, "connection timed out"},
        {132, "operation not possible due to RF-kill"},
        {116, "stale NFS file handle"},
        {73, "RFS specific error"},
        {41, "errno 41"},
        {58, "errno 58"},
        {133, "errno 133"},
        {134, "errno 134"},
        {200, "errno 200"},
        {-1, "errno -1"},
        {-22, "errno -22"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(systemErrorText(number), text) << number;
}

// A German locale whose C library messages are translated: the machine's own, or compiled by
// localedef into a directory of the case's (LOCPATH) from the locale sources. Empty once it is
// in force and translates strerror; else why not.
std::string enterTranslatingLocale(const std::filesystem::path& directory) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        const std::string compile = "localedef -i de_DE -f UTF-8 '" +
                                    (directory / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(compile.c_str()) != 0)
            return "localedef cannot compile de_DE.UTF-8: install the Debian package locales";
        ::setenv("LOCPATH", directory.c_str(), 1);
        // The second try can succeed where the first failed, because setlocale now searches
        // LOCPATH.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
            return "the compiled de_DE.UTF-8 does not load";
    }
    // A locale can load without its message catalogue; strerror then stays English and the test
    // would prove nothing.
    if (std::string_view(std::strerror(EACCES)) == "Permission denied")
        return "strerror is not translated in de_DE.UTF-8: install the Debian package libc-l10n";
    return {};
}

TEST(SystemErrorText, IndependentOfTheLocale) {
    const std::filesystem::path directory =
        std::filesystem::path(testing::TempDir()) / ("netinv-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string missing = enterTranslatingLocale(directory);
    if (missing.empty()) {
        // The translated catalogue is in force, and must not leak in.
        EXPECT_EQ(systemErrorText(13), "permission denied");
        EXPECT_EQ(systemErrorText(200), "errno 200");
    }
    // Cleanup comes before the verdict, since FAIL and GTEST_SKIP both return from the test.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(directory);
    if (!missing.empty()) {
        if (runningInCi()) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
}

} // namespace
