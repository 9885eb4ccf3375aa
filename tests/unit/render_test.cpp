#include "term/color_support.hpp"
#include "term/render.hpp"
#include "term/styles.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr auto None = ColorSupport::None;
constexpr auto Basic16 = ColorSupport::Basic16;
constexpr auto Indexed256 = ColorSupport::Indexed256;
constexpr auto Direct24 = ColorSupport::Direct24;

struct StyleCase {
    const char* name;
    TextStyle style;
    std::string basic16;
    std::string indexed256; // also Direct24
};

std::vector<StyleCase> styleCases() {
    const ReportStyles s = buildStyles(None);
    return {
        {"headerStyle", s.headerStyle, "\x1b[1;94meth0\x1b[0m", "\x1b[1;38;5;63meth0\x1b[0m"},
        {"ipStyle", s.ipStyle, "\x1b[91meth0\x1b[0m", "\x1b[38;5;203meth0\x1b[0m"},
        {"upStyle", s.upStyle, "\x1b[92meth0\x1b[0m", "\x1b[38;5;42meth0\x1b[0m"},
        {"downStyle", s.downStyle, "\x1b[91meth0\x1b[0m", "\x1b[38;5;196meth0\x1b[0m"},
        {"addrStyle", s.addrStyle, "\x1b[2meth0\x1b[0m", "\x1b[2meth0\x1b[0m"},
        {"infoStyle", s.infoStyle, "\x1b[94meth0\x1b[0m", "\x1b[38;5;33meth0\x1b[0m"},
    };
}

TEST(RenderAt, EachStyleAtEveryLevel) {
    for (const auto& c : styleCases()) {
        EXPECT_EQ(renderAt(None, c.style, "eth0"), "eth0") << c.name;
        EXPECT_EQ(renderAt(Basic16, c.style, "eth0"), c.basic16) << c.name;
        EXPECT_EQ(renderAt(Indexed256, c.style, "eth0"), c.indexed256) << c.name;
        EXPECT_EQ(renderAt(Direct24, c.style, "eth0"), c.indexed256) << c.name;
    }
}

TEST(RenderAt, ParametersInOrderBoldFaintForeground) {
    const TextStyle all{.bold = true, .faint = true, .foreground = 255};
    EXPECT_EQ(renderAt(Indexed256, all, "x"), "\x1b[1;2;38;5;255mx\x1b[0m");
    EXPECT_EQ(renderAt(Basic16, all, "x"), "\x1b[1;2;97mx\x1b[0m");
    const TextStyle faintColour{.bold = false, .faint = true, .foreground = 16};
    EXPECT_EQ(renderAt(Direct24, faintColour, "x"), "\x1b[2;38;5;16mx\x1b[0m");
    EXPECT_EQ(renderAt(Basic16, faintColour, "x"), "\x1b[2;30mx\x1b[0m");
}

TEST(RenderAt, NoAttributesGiveTheBareText) {
    for (const auto level : {None, Basic16, Indexed256, Direct24})
        EXPECT_EQ(renderAt(level, TextStyle{}, "a\tb"), "a    b");
}

// Every base colour at 16 colours, each through the first palette entry above the base
// colours that is nearest to it: 30 to 37 for the first eight, 90 to 97 for the bright ones.
TEST(RenderAt, EachBaseColourAt16Colours) {
    const struct {
        std::uint8_t index;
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
        EXPECT_EQ(renderAt(Basic16, TextStyle{.foreground = c.index}, "x"), c.expected)
            << "entry " << int{c.index} << ", base colour " << c.base;
}

struct TextCase {
    const char* name;
    ColorSupport level;
    std::string_view text;
    std::string expected;
};

TEST(RenderAt, TextHandling) {
    const ReportStyles s = buildStyles(None);
    const TextCase cases[] = {
        {"empty, 256", Indexed256, "", "\x1b[1;38;5;63m\x1b[0m"},
        {"empty, 16", Basic16, "", "\x1b[1;94m\x1b[0m"},
        {"empty, none", None, "", ""},
        {"tab, none", None, "a\tb\t", "a    b    "},
        {"tab, 16", Basic16, "\ta", "\x1b[1;94m    a\x1b[0m"},
        {"tab, 256", Indexed256, "a\t\tb", "\x1b[1;38;5;63ma        b\x1b[0m"},
        {"tab, 24", Direct24, "\t", "\x1b[1;38;5;63m    \x1b[0m"},
        {"CR LF, none", None, "a\r\nb\r\n", "a\nb\n"},
        {"CR LF, 256", Indexed256, "a\r\nb", "\x1b[1;38;5;63ma\nb\x1b[0m"},
        {"lone CR and LF kept", None, "a\rb\nc\r", "a\rb\nc\r"},
        {"CR CR LF", None, "\r\r\n", "\r\n"},
        {"percent untouched", Indexed256, "%s %d %%", "\x1b[1;38;5;63m%s %d %%\x1b[0m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderAt(c.level, s.headerStyle, c.text), c.expected) << c.name;
}

TEST(RenderAt, MtuFormatPiece) {
    const ReportStyles s = buildStyles(None);
    const std::pair<ColorSupport, std::string> cases[] = {
        {None, " 1500"},
        {Basic16, "\x1b[2m 1500\x1b[0m"},
        {Indexed256, "\x1b[2m 1500\x1b[0m"},
        {Direct24, "\x1b[2m 1500\x1b[0m"},
    };
    for (const auto& [level, expected] : cases) {
        const std::string format = renderAt(level, s.addrStyle, " %d");
        char out[64];
        const int n = std::snprintf(out, sizeof out, format.c_str(), 1500);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), expected);
    }
}

TEST(RenderAt, MultiByteTextPassesThrough) {
    const ReportStyles s = buildStyles(None);
    EXPECT_EQ(renderAt(Indexed256, s.infoStyle, "Peer not found \u2014 may be deleted or hidden"),
              "\x1b[38;5;33mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m");
    EXPECT_EQ(renderAt(Basic16, s.infoStyle, "Peer not found \u2014 may be deleted or hidden"),
              "\x1b[94mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m");
    EXPECT_EQ(renderAt(None, s.infoStyle, "Peer not found \u2014 may be deleted or hidden"),
              "Peer not found \xe2\x80\x94 may be deleted or hidden");
}

} // namespace
