/*
 * Checks the exact bytes that render returns for a colour level, a TextStyle and a text. Each test
 * fills a local table of cases, loops over it and compares the whole returned string, so a missing
 * reset or a swapped parameter fails. The styles come either from buildStyles or are written out
 * by hand when a test needs a combination or palette entry of its own. The tests share only the
 * constants for the levels, so they can run in any order.
 */
#include "term/color_support.hpp"
#include "term/render.hpp"
#include "term/styles.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

constexpr auto None = ColorSupport::None;
constexpr auto Basic16 = ColorSupport::Basic16;
constexpr auto Indexed256 = ColorSupport::Indexed256;
constexpr auto Direct24 = ColorSupport::Direct24;

// Each style of the report at every level; 24-bit colour writes what 256 colours do.
TEST(Render, EachStyleAtEveryLevel) {
    // Built for no colour, yet rendered below at every level with colours expected: the styles
    // must keep their palette entries whatever level buildStyles is given, and the level passed to
    // render decides what is written.
    const ReportStyles s = buildStyles(None);
    const struct {
        const char* name;
        TextStyle style;
        // Two styles may share a code here though their palette entries differ: 203 of ipStyle and
        // 196 of downStyle both become 91.
        std::string basic16;
        std::string indexed256;
    } cases[] = {
        {"headerStyle", s.headerStyle, "\x1b[1;94meth0\x1b[0m", "\x1b[1;38;5;63meth0\x1b[0m"},
        {"ipStyle", s.ipStyle, "\x1b[91meth0\x1b[0m", "\x1b[38;5;203meth0\x1b[0m"},
        {"upStyle", s.upStyle, "\x1b[92meth0\x1b[0m", "\x1b[38;5;42meth0\x1b[0m"},
        {"downStyle", s.downStyle, "\x1b[91meth0\x1b[0m", "\x1b[38;5;196meth0\x1b[0m"},
        {"addrStyle", s.addrStyle, "\x1b[2meth0\x1b[0m", "\x1b[2meth0\x1b[0m"},
        {"infoStyle", s.infoStyle, "\x1b[94meth0\x1b[0m", "\x1b[38;5;33meth0\x1b[0m"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
    // which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(render(None, c.style, "eth0"), "eth0") << c.name;
        EXPECT_EQ(render(Basic16, c.style, "eth0"), c.basic16) << c.name;
        EXPECT_EQ(render(Indexed256, c.style, "eth0"), c.indexed256) << c.name;
        EXPECT_EQ(render(Direct24, c.style, "eth0"), c.indexed256) << c.name;
    }
}

// The parameters in the order bold, faint, foreground, joined by ";"; no parameter at all
// gives the bare text at every level.
TEST(Render, Parameters) {
    // 255 is the highest palette entry a byte can hold; at 16 colours it becomes base colour 15,
    // written as 90 + (15 - 8) = 97.
    const TextStyle all{.bold = true, .faint = true, .foreground = 255};
    // Entry 16 falls to base colour 0, written as 30. A colour that maps to zero must still be
    // written, unlike an empty foreground, which adds no parameter.
    const TextStyle faintColour{.bold = false, .faint = true, .foreground = 16};
    const struct {
        const char* what;
        TextStyle style;
        ColorSupport level;
        std::string expected;
    } cases[] = {
        {"all three, 256 colours", all, Indexed256, "\x1b[1;2;38;5;255mx\x1b[0m"},
        {"all three, 16 colours", all, Basic16, "\x1b[1;2;97mx\x1b[0m"},
        {"all three, no colour", all, None, "x"},
        {"faint and a colour, 24-bit", faintColour, Direct24, "\x1b[2;38;5;16mx\x1b[0m"},
        {"faint and a colour, 16 colours", faintColour, Basic16, "\x1b[2;30mx\x1b[0m"},
        {"bold alone", TextStyle{.bold = true, .faint = false, .foreground = {}}, Indexed256,
         "\x1b[1mx\x1b[0m"},
        {"a colour alone", TextStyle{.bold = false, .faint = false, .foreground = 100}, Indexed256,
         "\x1b[38;5;100mx\x1b[0m"},
        {"none, no colour", TextStyle{}, None, "x"},
        {"none, 16 colours", TextStyle{}, Basic16, "x"},
        {"none, 256 colours", TextStyle{}, Indexed256, "x"},
        {"none, 24-bit", TextStyle{}, Direct24, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(c.level, c.style, "x"), c.expected) << c.what;
}

// Every base colour at 16 colours, each through the first palette entry above the base
// colours that is nearest to it: 30 to 37 for the first eight, 90 to 97 for the bright ones.
TEST(Render, EachBaseColourAt16Colours) {
    const struct {
        // Entries start at 16 because 0 to 15 are the base colours themselves. The failure message
        // widens this to int, since a stream would print a std::uint8_t as a character.
        std::uint8_t index;
        // Used only in the failure message. It ties the row to its code: base 7 gives 30 + 7 = 37,
        // base 8 gives 90 + 0 = 90.
        int base;
        std::string expected;
    } cases[] = {
        {16, 0, "\x1b[30mx\x1b[0m"},   {52, 1, "\x1b[31mx\x1b[0m"},  {22, 2, "\x1b[32mx\x1b[0m"},
        {58, 3, "\x1b[33mx\x1b[0m"},   {17, 4, "\x1b[34mx\x1b[0m"},  {53, 5, "\x1b[35mx\x1b[0m"},
        {23, 6, "\x1b[36mx\x1b[0m"},   {145, 7, "\x1b[37mx\x1b[0m"}, {59, 8, "\x1b[90mx\x1b[0m"},
        {130, 9, "\x1b[91mx\x1b[0m"},  {40, 10, "\x1b[92mx\x1b[0m"}, {148, 11, "\x1b[93mx\x1b[0m"},
        {20, 12, "\x1b[94mx\x1b[0m"},  {96, 13, "\x1b[95mx\x1b[0m"}, {43, 14, "\x1b[96mx\x1b[0m"},
        {231, 15, "\x1b[97mx\x1b[0m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            render(Basic16, TextStyle{.bold = false, .faint = false, .foreground = c.index}, "x"),
            c.expected)
            << "entry " << int{c.index} << ", base colour " << c.base;
}

// The text goes between the sequences byte for byte: nothing at all, a three-byte dash.
TEST(Render, TextByteForByte) {
    const ReportStyles s = buildStyles(None);
    // The dash is written as a code point here and as its UTF-8 bytes e2 80 94 in the expected
    // strings, so a changed or split byte shows up.
    constexpr std::string_view notFound = "Peer not found \u2014 may be deleted or hidden";
    const struct {
        const char* what;
        TextStyle style;
        ColorSupport level;
        std::string_view text;
        // An empty text still gets its opening sequence and reset when there is colour. In the
        // dash rows the space after \x94 also ends the hex escape, which would otherwise take in
        // any hex digit that followed.
        std::string expected;
    } cases[] = {
        {"empty, 256 colours", s.headerStyle, Indexed256, "", "\x1b[1;38;5;63m\x1b[0m"},
        {"empty, 16 colours", s.headerStyle, Basic16, "", "\x1b[1;94m\x1b[0m"},
        {"empty, no colour", s.headerStyle, None, "", ""},
        {"a dash, 256 colours", s.infoStyle, Indexed256, notFound,
         "\x1b[38;5;33mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m"},
        {"a dash, 16 colours", s.infoStyle, Basic16, notFound,
         "\x1b[94mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m"},
        {"a dash, no colour", s.infoStyle, None, notFound,
         "Peer not found \xe2\x80\x94 may be deleted or hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(c.level, c.style, c.text), c.expected) << c.what;
}

} // namespace
