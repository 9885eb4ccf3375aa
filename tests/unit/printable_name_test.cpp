#include "report/printable_name.hpp"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

using namespace std::string_literals;

// {name as the kernel or the directory hands it over, what is printed}
const std::pair<std::string, std::string> kPrinted[] = {
    // Plain ASCII, the whole printable range but the backslash, as it is.
    {"", ""},
    {"eth0", "eth0"},
    {"veth-blue.10", "veth-blue.10"},
    {" !~", " !~"},
    {"[31m", "[31m"},

    // C0 controls and DEL.
    {"a\0b"s, "a\\x00b"},
    {"\t", "\\x09"},
    {"eth\n0", "eth\\x0a0"},
    {"\r", "\\x0d"},
    {"\033[31mx", "\\x1b[31mx"},
    {"x\x1fy", "x\\x1fy"},
    {"x\x7fy", "x\\x7fy"},

    // The backslash, so that an escape and the characters that spell it differ.
    {"\\", "\\x5c"},
    {"n\\x0ax", "n\\x5cx0ax"},
    {"n\nx", "n\\x0ax"},

    // Well-formed UTF-8 of every length, at the edges of each range, as it is.
    {"\xc2\xa0", "\xc2\xa0"},                    // U+00A0, the first after the C1 controls
    {"caf\xc3\xa9", "caf\xc3\xa9"},              // é
    {"\xc3\x9b", "\xc3\x9b"},                    // Û: 9b as a continuation byte is fine
    {"\xdf\xbf", "\xdf\xbf"},                    // U+07FF
    {"\xe0\xa0\x80", "\xe0\xa0\x80"},            // U+0800
    {"\xe2\x80\x94", "\xe2\x80\x94"},            // em dash
    {"\xed\x9f\xbf", "\xed\x9f\xbf"},            // U+D7FF, the last before the surrogates
    {"\xee\x80\x80", "\xee\x80\x80"},            // U+E000, the first after them
    {"\xef\xbf\xbd", "\xef\xbf\xbd"},            // U+FFFD
    {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},    // U+10000
    {"\xf0\x9f\x90\xa7", "\xf0\x9f\x90\xa7"},    // 🐧
    {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},    // U+10FFFF
    {"\xd0\xb1\xd1\x80\xd0\xb8\xd0\xb4\xd0\xb6", // бридж
     "\xd0\xb1\xd1\x80\xd0\xb8\xd0\xb4\xd0\xb6"},

    // C1 controls: both bytes.
    {"\xc2\x80", "\\xc2\\x80"},
    {"\xc2\x9b"
     "31m",
     "\\xc2\\x9b31m"},
    {"\xc2\x9f", "\\xc2\\x9f"},

    // Format characters and separators: every byte of each (each range's edges are below).
    {"a\xe2\x80\x8b"
     "b",
     "a\\xe2\\x80\\x8bb"},                        // U+200B ZERO WIDTH SPACE
    {"\xf3\xa0\x81\x81", "\\xf3\\xa0\\x81\\x81"}, // U+E0041 TAG LATIN CAPITAL LETTER A
    {"\xe2\x80\xaa", "\\xe2\\x80\\xaa"},          // U+202A LRE
    {"\xe2\x80\xae", "\\xe2\\x80\\xae"},          // U+202E RLO
    {"a\xe2\x80\xae"
     "cba",
     "a\\xe2\\x80\\xaecba"},
    {"\xe2\x81\xa6", "\\xe2\\x81\\xa6"}, // U+2066 LRI
    {"\xe2\x81\xa9", "\\xe2\\x81\\xa9"}, // U+2069 PDI

    // Lone continuation bytes, 0x9b the 8-bit CSI among them.
    {"\x9b", "\\x9b"},
    {"\x9b"
     "31m",
     "\\x9b31m"},
    {"\x80", "\\x80"},
    {"\xbf", "\\xbf"},
    {"\xc3\xa9\xa9", "\xc3\xa9\\xa9"},

    // Bytes that never begin a sequence.
    {"\xc0\xaf", "\\xc0\\xaf"}, // overlong '/'
    {"\xc1\xbf", "\\xc1\\xbf"}, // overlong DEL
    {"\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
    {"\xf7\xbf\xbf\xbf", "\\xf7\\xbf\\xbf\\xbf"},
    {"\xf8", "\\xf8"},
    {"\xfe\xff", "\\xfe\\xff"},
    {"a\xff"
     "b",
     "a\\xffb"},

    // Overlong three- and four-byte forms, surrogates, and values above U+10FFFF.
    {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
    {"\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"},
    {"\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
    {"\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
    {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // U+D800
    {"\xed\xbf\xbf", "\\xed\\xbf\\xbf"}, // U+DFFF
    {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},

    // Truncated sequences: at the end, or cut short by another byte.
    {"ab\xc2", "ab\\xc2"},
    {"\xe2\x80", "\\xe2\\x80"},
    {"\xf0\x9f\x90", "\\xf0\\x9f\\x90"},
    {"\xe2\x80"
     "a",
     "\\xe2\\x80a"},
    {"\xc3"
     "\xc3\xa9",
     "\\xc3\xc3\xa9"},
    {"\xe2\x80\xe2\x80\x94", "\\xe2\\x80\xe2\x80\x94"},
    {"\xc2\n", "\\xc2\\x0a"},
};

// The C1 controls, and Unicode 15.1's general category Cf with U+2028 and U+2029.
const std::pair<char32_t, char32_t> kEscapedRanges[] = {
    {0x0080, 0x009f},   {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},
    {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},
    {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},
    {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
    {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

std::string everyByteEscaped(const std::string& bytes) {
    std::string out;
    char hex[5];
    for (const char byte : bytes) {
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(byte));
        out += hex;
    }
    return out;
}

bool inEscapedRange(char32_t c) {
    for (const auto& [first, last] : kEscapedRanges)
        if (c >= first && c <= last) return true;
    return false;
}

// Each range's first and last code point print escaped, and so do the code points just
// outside it only when they are in a range of their own (or DEL, below the C1 controls).
TEST(PrintableName, EscapesEveryFormatCharacterAndSeparatorUpToTheEdgesOfEachRange) {
    for (const auto& [first, last] : kEscapedRanges) {
        for (const char32_t c : {char32_t(first - 1), first, last, char32_t(last + 1)}) {
            const std::string name = "a" + utf8(c) + "z";
            const bool escaped = inEscapedRange(c) || c == 0x7f;
            const std::string printed = "a" + (escaped ? everyByteEscaped(utf8(c)) : utf8(c)) + "z";
            EXPECT_EQ(printableName(name), printed)
                << "U+" << std::hex << static_cast<std::uint32_t>(c);
        }
    }
}

TEST(PrintableName, EscapesWhatCouldMisleadTheReaderAndNothingElse) {
    for (const auto& [name, printed] : kPrinted)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

// Appending escapes the name alone and leaves what the line already holds.
TEST(PrintableName, AppendKeepsTheLineBefore) {
    std::string line = "\\ ";
    appendPrintableName(line, "a\\\x9b");
    EXPECT_EQ(line, "\\ a\\x5c\\x9b");
}

} // namespace
