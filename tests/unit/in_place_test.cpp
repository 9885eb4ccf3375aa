#include "term/in_place.hpp"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

TEST(AppendInPlace, TakesWhatIsWrittenAfterWhatIsThere) {
    const struct {
        const char* what;
        std::string before;
        std::size_t most;
        std::string_view written;
    } cases[] = {
        {"into an empty string", "", 8, "abc"},
        {"after a text", "line: ", 8, "abc"},
        {"all the room it asked for", "x", 3, "abc"},
        {"nothing", "kept", 16, ""},
        // Past any small-string room and past what the string holds: it has to grow.
        {"more than the string has room for", std::string(20, 'a'), 200,
         std::string_view(
             "0123456789012345678901234567890123456789012345678901234567890123456789")},
    };
    for (const auto& c : cases) {
        std::string out = c.before;
        appendInPlace(out, c.most, [&](char* at) { return std::ranges::copy(c.written, at).out; });
        EXPECT_EQ(out, c.before + std::string(c.written)) << c.what;
        EXPECT_EQ(out.c_str()[out.size()], '\0') << c.what;
    }
}

// A buffer kept from line to line has the room already: it is written where it is.
TEST(AppendInPlace, WritesInTheRoomThereIs) {
    std::string out;
    out.reserve(64);
    const char* const room = out.data();
    appendInPlace(out, 64, [](char* at) { return std::ranges::fill_n(at, 64, 'z'); });
    EXPECT_EQ(out, std::string(64, 'z'));
    EXPECT_EQ(out.data(), room);
}

} // namespace
