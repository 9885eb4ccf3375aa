/*
 * Pins the text that systemErrorText gives for an errno number, first over a table of numbers and
 * then for two of them again under another locale. A number without a description, a negative one
 * included, comes back as "errno N".
 */
#include "kernel/error_text.hpp"

#include <clocale>
#include <gtest/gtest.h>

namespace {

TEST(SystemErrorText, DescriptionsAndNumbers) {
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

TEST(SystemErrorText, IndependentOfTheLocale) {
    // A translated catalogue must not leak in; without it installed this still checks the call.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(systemErrorText(13), "permission denied");
    EXPECT_EQ(systemErrorText(200), "errno 200");
    // The locale belongs to the whole process, so it goes back to "C", which a program starts in,
    // before other tests run.
    std::setlocale(LC_ALL, "C");
}

} // namespace
