#include "report/printable_name.hpp"
#include "tests/running_in_ci.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What a name prints as, alone on a line.
std::string printableName(std::string_view name) {
    std::string out;
    appendPrintableName(out, name);
    return out;
}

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
    {"\xc2\xa1", "\xc2\xa1"},                    // U+00A1, the first after the no-break space
    {"caf\xc3\xa9", "caf\xc3\xa9"},              // é
    {"\xc3\x9b", "\xc3\x9b"},                    // Û: 9b as a continuation byte is fine
    {"\xdf\xbf", "\xdf\xbf"},                    // U+07FF
    {"\xe0\xa0\x80", "\xe0\xa0\x80"},            // U+0800
    {"\xe2\x80\x94", "\xe2\x80\x94"},            // em dash
    {"\xed\x9e\xa3", "\xed\x9e\xa3"},            // U+D7A3, the last syllable before the surrogates
    {"\xee\x80\x80", "\xee\x80\x80"},            // U+E000, the first after them
    {"\xef\xbf\xbd", "\xef\xbf\xbd"},            // U+FFFD
    {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},    // U+10000
    {"\xf0\x9f\x90\xa7", "\xf0\x9f\x90\xa7"},    // 🐧
    {"\xf4\x8f\xbf\xbd", "\xf4\x8f\xbf\xbd"},    // U+10FFFD, the last assigned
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

    // What renderers draw as nothing: each of these would make the name look like eth0.
    {"eth\xcd\x8f"
     "0",
     "eth\\xcd\\x8f0"},                                   // U+034F COMBINING GRAPHEME JOINER
    {"eth0\xef\xb8\x8f", "eth0\\xef\\xb8\\x8f"},          // U+FE0F VARIATION SELECTOR-16
    {"eth0\xe3\x85\xa4", "eth0\\xe3\\x85\\xa4"},          // U+3164 HANGUL FILLER
    {"eth0\xf3\xa0\x84\x80", "eth0\\xf3\\xa0\\x84\\x80"}, // U+E0100 VARIATION SELECTOR-17
    {"eth0\xf3\xa0\x80\x80", "eth0\\xf3\\xa0\\x80\\x80"}, // U+E0000, unassigned but ignorable

    // Blanks that a reader takes for the report's own spacing.
    {"a\xc2\xa0"
     "b",
     "a\\xc2\\xa0b"}, // U+00A0 NO-BREAK SPACE
    {"a\xe3\x80\x80"
     "b",
     "a\\xe3\\x80\\x80b"}, // U+3000 IDEOGRAPHIC SPACE
    {"a b", "a b"},        // the space itself
    {"a\xe2\xa0\x80"
     "b",
     "a\\xe2\\xa0\\x80b"},            // U+2800 BRAILLE PATTERN BLANK
    {"\xe2\xa0\x81", "\xe2\xa0\x81"}, // U+2801, a pattern with a dot

    // Unassigned code points, which terminals draw as nothing: a second eth1, a namespace a.
    {"eth1\xef\xbf\xbf", "eth1\\xef\\xbf\\xbf"},    // U+FFFF
    {"a\xef\xbf\xbe", "a\\xef\\xbf\\xbe"},          // U+FFFE
    {"a\xcd\xb8", "a\\xcd\\xb8"},                   // U+0378
    {"a\xe0\xa1\x9f", "a\\xe0\\xa1\\x9f"},          // U+085F
    {"a\xef\xb7\x90", "a\\xef\\xb7\\x90"},          // U+FDD0, a noncharacter
    {"a\xef\xb7\xaf", "a\\xef\\xb7\\xaf"},          // U+FDEF, the last of them
    {"a\xf0\x9f\xbf\xbe", "a\\xf0\\x9f\\xbf\\xbe"}, // U+1FFFE
    {"a\xf1\x90\x80\x80", "a\\xf1\\x90\\x80\\x80"}, // U+50000, in plane 5
    {"a\xed\x9f\xbf", "a\\xed\\x9f\\xbf"},          // U+D7FF
    {"a\xf4\x8f\xbf\xbf", "a\\xf4\\x8f\\xbf\\xbf"}, // U+10FFFF
    {"a\xf0\xae\xaf\xaf", "a\\xf0\\xae\\xaf\\xaf"}, // U+2EBEF
    // Assigned in Unicode 15.1, after the data files of 15.0: as they are.
    {"a\xf0\xae\xaf\xb0", "a\xf0\xae\xaf\xb0"}, // U+2EBF0, an ideograph
    {"a\xe3\x87\xaf", "a\xe3\x87\xaf"},         // U+31EF
    {"a\xe2\xbf\xbc", "a\xe2\xbf\xbc"},         // U+2FFC
    // A mark after one is drawn onto nothing of the name's.
    {"a\xef\xbf\xbf\xcc\x81", "a\\xef\\xbf\\xbf\\xcc\\x81"},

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

// Each class as Unicode 15.1 lists it; they overlap, and a code point is escaped when it is in
// any of them.
const std::pair<char32_t, char32_t> kEscapedRanges[] = {
    // The C1 controls.
    {0x0080, 0x009f},
    // General category Cf, with U+2028 and U+2029 (Zl, Zp).
    {0x00ad, 0x00ad},
    {0x0600, 0x0605},
    {0x061c, 0x061c},
    {0x06dd, 0x06dd},
    {0x070f, 0x070f},
    {0x0890, 0x0891},
    {0x08e2, 0x08e2},
    {0x180e, 0x180e},
    {0x200b, 0x200f},
    {0x2028, 0x202e},
    {0x2060, 0x2064},
    {0x2066, 0x206f},
    {0xfeff, 0xfeff},
    {0xfff9, 0xfffb},
    {0x110bd, 0x110bd},
    {0x110cd, 0x110cd},
    {0x13430, 0x1343f},
    {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a},
    {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
    // General category Zs but U+0020.
    {0x00a0, 0x00a0},
    {0x1680, 0x1680},
    {0x2000, 0x200a},
    {0x202f, 0x202f},
    {0x205f, 0x205f},
    {0x3000, 0x3000},
    // Default_Ignorable_Code_Point.
    {0x00ad, 0x00ad},
    {0x034f, 0x034f},
    {0x061c, 0x061c},
    {0x115f, 0x1160},
    {0x17b4, 0x17b5},
    {0x180b, 0x180f},
    {0x200b, 0x200f},
    {0x202a, 0x202e},
    {0x2060, 0x206f},
    {0x3164, 0x3164},
    {0xfe00, 0xfe0f},
    {0xfeff, 0xfeff},
    {0xffa0, 0xffa0},
    {0xfff0, 0xfff8},
    {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a},
    {0xe0000, 0xe0fff},
    // Unassigned (Cn): in the middle of scripts, beside the ranges above and the marks below,
    // the noncharacters, and the planes above the ideographs.
    {0x0378, 0x0379},
    {0x0590, 0x0590},
    {0x05f5, 0x05ff},
    {0x070e, 0x070e},
    {0x085f, 0x085f},
    {0x088f, 0x088f},
    {0x0892, 0x0897},
    {0x0e3b, 0x0e3e},
    {0x1fff, 0x1fff},
    {0x20c1, 0x20cf},
    {0x20f1, 0x20ff},
    {0x2065, 0x2065},
    {0xd7a4, 0xd7af},
    {0xd7fc, 0xd7ff},
    {0xfdd0, 0xfdef},
    {0xfe1a, 0xfe1f},
    {0xfefd, 0xfefe},
    {0xff00, 0xff00},
    {0xffef, 0xfff8},
    {0xfffe, 0xffff},
    {0x110c3, 0x110cc},
    {0x110ce, 0x110cf},
    {0x1bca4, 0x1ceff},
    {0x1fbfa, 0x1ffff},
    {0x2ebe1, 0x2ebef},
    {0x2ee5e, 0x2f7ff},
    {0x323b0, 0xe0000},
    {0xe01f0, 0xeffff},
    {0xffffe, 0xfffff},
    {0x10fffe, 0x10ffff},
    // U+2800 BRAILLE PATTERN BLANK, a symbol drawn as a blank.
    {0x2800, 0x2800},
    // The Hangul vowels and trailing consonants, which join no letter a.
    {0x1161, 0x11ff},
    {0xd7b0, 0xd7ff},
};

// Combining marks (Mn, Mc, Me) of several scripts, each range whole, so that its neighbours
// are not marks (or are escaped): Latin on both sides of U+034F, Cyrillic with its enclosing
// marks, Hebrew, Arabic running on into Devanagari's signs, Devanagari's vowel signs, Thai, the
// marks for symbols (enclosing ones among them), the half marks, the musical marks before the
// escaped U+1D173, and Adlam's, the last marks that are not ignorable.
const std::pair<char32_t, char32_t> kMarkRanges[] = {
    {0x0300, 0x034e}, {0x0350, 0x036f},   {0x0483, 0x0489},   {0x0591, 0x05bd}, {0x08e3, 0x0903},
    {0x093e, 0x094f}, {0x0e31, 0x0e31},   {0x0e34, 0x0e3a},   {0x0e47, 0x0e4e}, {0x20d0, 0x20f0},
    {0xfe20, 0xfe2f}, {0x1d16d, 0x1d172}, {0x1e944, 0x1e94a},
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

template <std::size_t N>
bool inRange(const std::pair<char32_t, char32_t> (&ranges)[N], char32_t c) {
    for (const auto& [first, last] : ranges)
        if (c >= first && c <= last) return true;
    return false;
}

std::string codePointText(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<std::uint32_t>(c));
    return text;
}

// Whether a code point next to a range above is no character at all: a surrogate, or past
// U+10FFFF. Its bytes are ill-formed and print escaped.
bool noCodePoint(char32_t c) {
    return (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
}

// Each range's first and last code point print escaped, and so do the code points just
// outside it only when they are in a range of their own (or DEL, below the C1 controls, or no
// code point); a mark next to a range follows the letter a, and prints as it is.
TEST(PrintableName, EscapesEveryInvisibleAndBlankCharacterUpToTheEdgesOfEachRange) {
    for (const auto& [first, last] : kEscapedRanges) {
        for (const char32_t c : {char32_t(first - 1), first, last, char32_t(last + 1)}) {
            const std::string name = "a" + utf8(c) + "z";
            const bool escaped = inRange(kEscapedRanges, c) || c == 0x7f || noCodePoint(c);
            const std::string printed = "a" + (escaped ? everyByteEscaped(utf8(c)) : utf8(c)) + "z";
            EXPECT_EQ(printableName(name), printed) << codePointText(c);
        }
    }
}

// A mark prints as it is after a letter, and escaped where it would be drawn onto something
// else: first in the name (onto what the line holds before it), or after an escape (onto its
// last hex digit). The code points next to each range of marks are no marks, and print by
// their own rule wherever they stand.
TEST(PrintableName, EscapesACombiningMarkFirstOrAfterAnEscapeAndKeepsItAfterALetter) {
    const std::string zeroWidthSpace = "\\xe2\\x80\\x8b";
    for (const auto& [first, last] : kMarkRanges) {
        for (const char32_t c : {char32_t(first - 1), first, last, char32_t(last + 1)}) {
            const std::string bytes = utf8(c);
            const bool mark = inRange(kMarkRanges, c);
            const bool escaped = inRange(kEscapedRanges, c);
            const std::string asItIs = escaped ? everyByteEscaped(bytes) : bytes;
            const std::string wherever = mark ? everyByteEscaped(bytes) : asItIs;
            EXPECT_EQ(printableName(bytes + "z"), wherever + "z") << codePointText(c) << " first";
            EXPECT_EQ(printableName("a" + bytes + "z"), "a" + asItIs + "z")
                << codePointText(c) << " after a";
            EXPECT_EQ(printableName("a\xe2\x80\x8b" + bytes + "z"),
                      "a" + zeroWidthSpace + wherever + "z")
                << codePointText(c) << " after U+200B";
        }
    }
}

// {name, what is printed}: the mark rule around every kind of escape, and names in scripts
// that are written with marks.
const std::pair<std::string, std::string> kMarks[] = {
    // A leading mark, alone, before a letter, or several of them.
    {"\xcc\x81", "\\xcc\\x81"},
    {"\xcc\x81"
     "eth0",
     "\\xcc\\x81eth0"},
    {"\xcc\x81\xcc\x88"
     "e",
     "\\xcc\\x81\\xcc\\x88e"},
    {"\xe2\x83\x9d"
     "a",
     "\\xe2\\x83\\x9da"},                // U+20DD COMBINING ENCLOSING CIRCLE (Me)
    {"\xe0\xa4\xbe", "\\xe0\\xa4\\xbe"}, // U+093E DEVANAGARI VOWEL SIGN AA (Mc)

    // After a letter, and after the marks on it, as it is: café written with U+0301.
    {"cafe\xcc\x81", "cafe\xcc\x81"},
    {"e\xcc\x81\xcc\x88", "e\xcc\x81\xcc\x88"},
    {"\xc3\xa9\xcc\x81", "\xc3\xa9\xcc\x81"},
    {"a\xe2\x83\x9d", "a\xe2\x83\x9d"},
    {"a \xcc\x81", "a \xcc\x81"}, // on the space, which prints as it is
    // नमस्ते, with the virama U+094D and the vowel sign U+0947.
    {"\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87",
     "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"},
    // ที่, a vowel sign U+0E35 and a tone mark U+0E48 on one consonant.
    {"\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88", "\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88"},

    // After each kind of escape, escaped, and every mark after it too.
    {"a\t\xcc\x81", "a\\x09\\xcc\\x81"},
    {"a\x7f\xcc\x81", "a\\x7f\\xcc\\x81"},
    {"a\\\xcc\x81", "a\\x5c\\xcc\\x81"},
    {"a\xff\xcc\x81", "a\\xff\\xcc\\x81"},
    {"a\xe2\x80\xcc\x81", "a\\xe2\\x80\\xcc\\x81"}, // after a truncated sequence
    {"a\xc2\x9b\xcc\x81", "a\\xc2\\x9b\\xcc\\x81"},
    {"a\xc2\xa0\xcc\x81", "a\\xc2\\xa0\\xcc\\x81"},
    {"a\xe2\x80\x8d\xcc\x81", "a\\xe2\\x80\\x8d\\xcc\\x81"}, // ZERO WIDTH JOINER
    {"a\xef\xb8\x8f\xcc\x81\xcc\x88", "a\\xef\\xb8\\x8f\\xcc\\x81\\xcc\\x88"},
    // A mark that is ignorable as well, after a letter: escaped, and the mark after it too.
    {"e\xcd\x8f\xcc\x81", "e\\xcd\\x8f\\xcc\\x81"},
    {"e\xf3\xa0\x84\x80\xcc\x81", "e\\xf3\\xa0\\x84\\x80\\xcc\\x81"},
    // A letter after the escape ends it: its mark is kept again.
    {"a\t"
     "e\xcc\x81",
     "a\\x09e\xcc\x81"},
};

TEST(PrintableName, DrawsNoMarkOntoWhatIsNotTheNamesOwnLetter) {
    for (const auto& [name, printed] : kMarks)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

// {name, what is printed}: a Hangul vowel or trailing consonant as it is only where it joins the
// letter or syllable before it. The jamo used: the leading consonants U+1100 and U+A960, the
// vowels U+1161 and U+D7B0, the trailing consonants U+11A8 and U+D7CB; the syllables U+AC00
// (LV, 가) and U+AC01 (LVT, 각).
const std::pair<std::string, std::string> kHangul[] = {
    // 가 and 각 spelt in jamo, and with the extended ones; an old vowel pair and final pair.
    {"\xe1\x84\x80\xe1\x85\xa1", "\xe1\x84\x80\xe1\x85\xa1"},
    {"\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8"},
    {"\xea\xa5\xa0\xed\x9e\xb0\xed\x9f\x8b", "\xea\xa5\xa0\xed\x9e\xb0\xed\x9f\x8b"},
    {"\xe1\x84\x80\xe1\x85\xa1\xe1\x85\xa1", "\xe1\x84\x80\xe1\x85\xa1\xe1\x85\xa1"},
    {"\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8\xe1\x86\xa8",
     "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8\xe1\x86\xa8"},
    // A trailing consonant on either kind of syllable.
    {"\xea\xb0\x80\xe1\x86\xa8", "\xea\xb0\x80\xe1\x86\xa8"},
    {"\xea\xb0\x81\xe1\x86\xa8", "\xea\xb0\x81\xe1\x86\xa8"},
    // A leading consonant alone, or before a letter, is a letter.
    {"\xe1\x84\x80", "\xe1\x84\x80"},
    {"\xe1\x84\x80"
     "a",
     "\xe1\x84\x80"
     "a"},

    // First in the name, or after a letter that is not Hangul: drawn onto it or onto nothing.
    {"\xe1\x85\xa1", "\\xe1\\x85\\xa1"},
    {"eth1\xe1\x85\xa1", "eth1\\xe1\\x85\\xa1"},
    {"a\xe1\x86\xa8", "a\\xe1\\x86\\xa8"},
    {"a\xed\x9e\xb0", "a\\xed\\x9e\\xb0"},
    {"a\xed\x9f\x8b", "a\\xed\\x9f\\x8b"},
    // After a Hangul character that does not take it: a trailing consonant after a leading
    // one, a vowel after a trailing consonant or after a syllable.
    {"\xe1\x84\x80\xe1\x86\xa8", "\xe1\x84\x80\\xe1\\x86\\xa8"},
    {"\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8\xe1\x85\xa1",
     "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8\\xe1\\x85\\xa1"},
    {"\xea\xb0\x80\xe1\x85\xa1", "\xea\xb0\x80\\xe1\\x85\\xa1"},
    {"\xea\xb0\x81\xe1\x85\xa1", "\xea\xb0\x81\\xe1\\x85\\xa1"},
    // After a mark, or after an escape (the filler U+115F among them): escaped, and what would
    // join the escaped one too.
    {"\xe1\x84\x80\xcc\x81\xe1\x85\xa1", "\xe1\x84\x80\xcc\x81\\xe1\\x85\\xa1"},
    {"\xe1\x85\x9f\xe1\x85\xa1", "\\xe1\\x85\\x9f\\xe1\\x85\\xa1"},
    {"a\xe1\x85\xa1\xe1\x86\xa8", "a\\xe1\\x85\\xa1\\xe1\\x86\\xa8"},
    {"a\t\xe1\x86\xa8", "a\\x09\\xe1\\x86\\xa8"},
    // A leading consonant after the escape begins again.
    {"a\xe1\x85\xa1\xe1\x84\x80\xe1\x85\xa1", "a\\xe1\\x85\\xa1\xe1\x84\x80\xe1\x85\xa1"},
};

TEST(PrintableName, PrintsAHangulVowelOrTrailingConsonantOnlyWhereItJoins) {
    for (const auto& [name, printed] : kHangul)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

TEST(PrintableName, EscapesWhatCouldMisleadTheReaderAndNothingElse) {
    for (const auto& [name, printed] : kPrinted)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

// The check of the whole table: every range that tools/unicode-table.sh makes from the Unicode
// data files, at its edges, through the printing.

constexpr std::string_view kUnicodeDir = "/usr/share/unicode";

std::optional<std::string> missingDataFile() {
    for (const char* file :
         {"UnicodeData.txt", "DerivedCoreProperties.txt", "HangulSyllableType.txt"}) {
        const std::string path = std::string(kUnicodeDir) + "/" + file;
        if (access(path.c_str(), R_OK) != 0)
            return path + " is missing (Debian package unicode-data)";
    }
    return std::nullopt;
}

struct TableRange {
    char32_t first;
    char32_t last;
    std::string kind;
};

// The ranges that the generator prints, in order, or what went wrong.
std::expected<std::vector<TableRange>, std::string> generatedTable() {
    const std::string command = "bash '" NETINV_SOURCE_DIR "/tools/unicode-table.sh' print";
    FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::unexpected("cannot run " + command);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, got);
    if (const int status = pclose(pipe); status != 0)
        return std::unexpected(command + " ended with status " + std::to_string(status));
    std::vector<TableRange> ranges;
    const std::regex entry(R"(\{0x([0-9a-f]+), 0x([0-9a-f]+), ([a-z]+)\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it)
        ranges.push_back({static_cast<char32_t>(std::stoul((*it)[1], nullptr, 16)),
                          static_cast<char32_t>(std::stoul((*it)[2], nullptr, 16)), (*it)[3]});
    if (ranges.empty()) return std::unexpected(command + " printed no range");
    return ranges;
}

// How a code point prints in each of a few places: after nothing, after a letter, and after
// Hangul that ends in each of its kinds; and whether a Hangul vowel and a trailing consonant
// then print as they are after it. '=' as it is, 'x' escaped. Every kind of the table prints
// its own way, and the same for each of its code points.
std::string behaviour(char32_t c) {
    const std::string leading = utf8(0x1100);
    const std::string vowel = utf8(0x1161);
    const std::string trailing = utf8(0x11a8);
    const std::string syllable = utf8(0xac00);
    const std::string before[] = {
        "", "a", leading, leading + vowel, syllable, syllable + trailing,
    };
    const std::string after[] = {"", vowel, trailing};
    const auto howPrinted = [](std::string_view& rest, const std::string& bytes) {
        const std::string escaped = everyByteEscaped(bytes);
        if (rest.starts_with(bytes)) {
            rest.remove_prefix(bytes.size());
            return '=';
        }
        if (rest.starts_with(escaped)) {
            rest.remove_prefix(escaped.size());
            return 'x';
        }
        return '?';
    };
    std::string signature;
    for (const std::string& prefix : before) {
        for (const std::string& suffix : after) {
            const std::string printed = printableName(prefix + utf8(c) + suffix);
            std::string_view rest = printed;
            signature += howPrinted(rest, prefix) == '=' ? "" : "?";
            signature += howPrinted(rest, utf8(c));
            if (!suffix.empty()) signature += howPrinted(rest, suffix);
            signature += rest.empty() ? " " : "? ";
        }
    }
    return signature;
}

// A code point of each kind, of which the rule's unit tables above say how it prints.
const std::pair<std::string, char32_t> kRepresentatives[] = {
    {"ordinary", 0x00e9}, {"escaped", 0x200b},  {"mark", 0x0301},     {"leading", 0x1100},
    {"vowel", 0x1161},    {"trailing", 0x11a8}, {"syllable", 0xac00},
};

TEST(PrintableName, PrintsEveryRangeOfTheTableToItsEdgesAsTheUnicodeDataFilesGiveIt) {
    if (const auto missing = missingDataFile()) {
        if (runningInCi()) FAIL() << *missing;
        GTEST_SKIP() << *missing;
    }
    const auto table = generatedTable();
    ASSERT_TRUE(table.has_value()) << table.error();
    const auto kindAt = [&](char32_t c) -> std::string {
        const auto range = std::ranges::lower_bound(*table, c, {}, &TableRange::last);
        return range != table->end() && range->first <= c ? range->kind : "ordinary";
    };

    // The premise: each representative is of its kind by the files, and no two kinds print
    // alike, so that a code point that prints as its kind's does is of that kind.
    std::map<std::string, std::string> expected;
    for (const auto& [kind, c] : kRepresentatives) {
        ASSERT_EQ(kindAt(c), kind) << codePointText(c);
        expected[kind] = behaviour(c);
    }
    for (const auto& [kind, printed] : expected) {
        ASSERT_EQ(printed.find('?'), std::string::npos) << kind << ": " << printed;
        for (const auto& [other, otherPrinted] : expected)
            if (other != kind) {
                ASSERT_NE(printed, otherPrinted) << kind << " and " << other;
            }
    }

    for (const TableRange& range : *table) {
        ASSERT_TRUE(expected.contains(range.kind)) << "a kind of no representative: " << range.kind;
        for (const char32_t c :
             {char32_t(range.first - 1), range.first, range.last, char32_t(range.last + 1)}) {
            // ASCII and what is no code point are the rule's own, not the table's.
            if (c < 0x80 || noCodePoint(c)) continue;
            EXPECT_EQ(behaviour(c), expected[kindAt(c)])
                << codePointText(c) << " (" << kindAt(c) << ") at the edge of "
                << codePointText(range.first) << ".." << codePointText(range.last) << " "
                << range.kind;
        }
    }
}

// Appending escapes the name alone and leaves what the line already holds.
TEST(PrintableName, AppendKeepsTheLineBefore) {
    std::string line = "\\ ";
    appendPrintableName(line, "a\\\x9b");
    EXPECT_EQ(line, "\\ a\\x5c\\x9b");
}

} // namespace
