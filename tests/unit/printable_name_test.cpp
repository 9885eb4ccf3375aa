#include "report/printable_name.hpp"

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
    {"\xe2\x80\xa9", "\xe2\x80\xa9"},            // U+2029, beside the bidi embeddings
    {"\xe2\x80\xaf", "\xe2\x80\xaf"},            // U+202F, just after them
    {"\xe2\x81\xa5", "\xe2\x81\xa5"},            // U+2065, just before the isolates
    {"\xe2\x81\xaa", "\xe2\x81\xaa"},            // U+206A, just after them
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

    // Bidirectional controls: every byte of each.
    {"\xe2\x80\xaa", "\\xe2\\x80\\xaa"}, // U+202A LRE
    {"\xe2\x80\xae", "\\xe2\\x80\\xae"}, // U+202E RLO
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
