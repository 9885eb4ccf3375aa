/*
 * Copies a name to the output character by character, replacing with \xHH escapes the bytes that
 * must not reach a terminal raw. appendPrintableName walks the name once: ASCII is judged
 * directly, anything else is decoded by wellFormedAt and looked up by kindOf in a sorted table of
 * code point ranges. The only thing carried from one character to the next is the kind of the
 * previous one, because a combining mark is acceptable only after something that printed as it is.
 * The other two entry points wrap that walk, and no state outlives a call.
 */
#include "report/printable_name.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Four characters for each byte, whatever the byte is: 0x9b becomes \x9b. A multi-byte character
// is passed whole, so U+200B, the bytes e2 80 8b, becomes \xe2\x80\x8b.
void appendEscaped(std::string& out, std::string_view bytes) {
    constexpr char hex[] = "0123456789abcdef";
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up is negative, and its shifted value would index
        // before the start of hex.
        const auto byte = static_cast<unsigned char>(c);
        out += '\\';
        out += 'x';
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
}

// Printable ASCII other than the backslash: the one kind of byte that a plain name is made of.
bool plainAscii(char c) {
    // Bytes from 0x80 up fail here whether char is signed (they are below 0x20) or unsigned (they
    // are not below 0x7f).
    return c >= 0x20 && c < 0x7f && c != '\\';
}

// The outcome of one decoding attempt. The code point has a meaning only when the length is not 0,
// so callers test the length first.
struct Sequence {
    std::size_t length = 0; // 0: the byte at the start begins no well-formed sequence
    std::uint32_t codePoint = 0;
};

// The well-formed UTF-8 sequence that starts at `at`, as Unicode's table of well-formed byte
// sequences gives them: the lead byte fixes the length and the range of the second byte, which
// is how overlong forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values
// above U+10FFFF (F4 90.., F5..FF) are refused; every further byte is 80..BF.
Sequence wellFormedAt(std::string_view name, std::size_t at) {
    // Reads without a bounds check: `at` must lie inside the name, and the bytes after the lead
    // are read only once the remaining length has been compared below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // The range allowed for the next byte. It starts as that of any continuation byte, and four of
    // the lead bytes below narrow it for the second byte.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    std::uint32_t codePoint = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        // The mask drops the length marker and keeps the payload bits. For c3 a9 the lead leaves
        // 0x03, and the loop below makes (0x03 << 6) | 0x29 = 0xe9.
        codePoint = lead & 0x1fU;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fU;
        // The smallest value that needs three bytes is U+0800, written e0 a0 80; a lower second
        // byte would spell something that fits in two.
        if (lead == 0xe0) low = 0xa0;
        // ed 9f bf is U+D7FF, the last code point before the surrogates.
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07U;
        // f0 90 80 80 is U+10000, the first code point that needs four bytes.
        if (lead == 0xf0) low = 0x90;
        // f4 8f bf bf is U+10FFFF, the last code point there is.
        if (lead == 0xf4) high = 0x8f;
    } else {
        // Reached for a continuation byte standing alone and for the bytes that never begin a
        // sequence; the length stays 0.
        return {};
    }
    // A sequence cut off by the end of the name is refused before any missing byte is read. Since
    // `at` is inside the name, the subtraction cannot wrap.
    if (name.size() - at < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < low || next > high) return {};
        // The narrowed range holds for the second byte alone. Left in place, it would refuse valid
        // text such as e0 a4 85, whose third byte is below 0xa0.
        low = 0x80;
        high = 0xbf;
        // Each further byte adds its low six bits. For e2 80 8b the value goes from 0x02 to 0x80
        // to 0x200b.
        codePoint = (codePoint << 6) | (next & 0x3fU);
    }
    return {length, codePoint};
}

// What a character is to the rule that printable_name.hpp states.
enum class Kind : std::uint8_t {
    ordinary, // in no range of the table
    escaped,  // printed escaped wherever it stands
    mark,     // a combining mark
};

// Both ends belong to the range, so a single code point has `first` equal to `last`.
struct CodePointRange {
    std::uint32_t first;
    std::uint32_t last;
    Kind kind;
};

using enum Kind;

// The Unicode 15.1 classes: the data files of Unicode 15.0 give them, since 15.1 adds nothing
// to them (tools/unicode-table.sh says which classes make each kind, how that was found, and
// checks the table against the files that the machine has).
// clang-format off
// Begin of the table made by tools/unicode-table.sh; not to be edited by hand.
// Unicode 15.0.0: UnicodeData.txt and DerivedCoreProperties.txt.
constexpr CodePointRange kCodePoints[] = {
    {0x00080, 0x000a0, escaped}, {0x000ad, 0x000ad, escaped}, {0x00300, 0x0034e, mark},
    {0x0034f, 0x0034f, escaped}, {0x00350, 0x0036f, mark},    {0x00483, 0x00489, mark},
    {0x00591, 0x005bd, mark},    {0x005bf, 0x005bf, mark},    {0x005c1, 0x005c2, mark},
    {0x005c4, 0x005c5, mark},    {0x005c7, 0x005c7, mark},    {0x00600, 0x00605, escaped},
    {0x00610, 0x0061a, mark},    {0x0061c, 0x0061c, escaped}, {0x0064b, 0x0065f, mark},
    {0x00670, 0x00670, mark},    {0x006d6, 0x006dc, mark},    {0x006dd, 0x006dd, escaped},
    {0x006df, 0x006e4, mark},    {0x006e7, 0x006e8, mark},    {0x006ea, 0x006ed, mark},
    {0x0070f, 0x0070f, escaped}, {0x00711, 0x00711, mark},    {0x00730, 0x0074a, mark},
    {0x007a6, 0x007b0, mark},    {0x007eb, 0x007f3, mark},    {0x007fd, 0x007fd, mark},
    {0x00816, 0x00819, mark},    {0x0081b, 0x00823, mark},    {0x00825, 0x00827, mark},
    {0x00829, 0x0082d, mark},    {0x00859, 0x0085b, mark},    {0x00890, 0x00891, escaped},
    {0x00898, 0x0089f, mark},    {0x008ca, 0x008e1, mark},    {0x008e2, 0x008e2, escaped},
    {0x008e3, 0x00903, mark},    {0x0093a, 0x0093c, mark},    {0x0093e, 0x0094f, mark},
    {0x00951, 0x00957, mark},    {0x00962, 0x00963, mark},    {0x00981, 0x00983, mark},
    {0x009bc, 0x009bc, mark},    {0x009be, 0x009c4, mark},    {0x009c7, 0x009c8, mark},
    {0x009cb, 0x009cd, mark},    {0x009d7, 0x009d7, mark},    {0x009e2, 0x009e3, mark},
    {0x009fe, 0x009fe, mark},    {0x00a01, 0x00a03, mark},    {0x00a3c, 0x00a3c, mark},
    {0x00a3e, 0x00a42, mark},    {0x00a47, 0x00a48, mark},    {0x00a4b, 0x00a4d, mark},
    {0x00a51, 0x00a51, mark},    {0x00a70, 0x00a71, mark},    {0x00a75, 0x00a75, mark},
    {0x00a81, 0x00a83, mark},    {0x00abc, 0x00abc, mark},    {0x00abe, 0x00ac5, mark},
    {0x00ac7, 0x00ac9, mark},    {0x00acb, 0x00acd, mark},    {0x00ae2, 0x00ae3, mark},
    {0x00afa, 0x00aff, mark},    {0x00b01, 0x00b03, mark},    {0x00b3c, 0x00b3c, mark},
    {0x00b3e, 0x00b44, mark},    {0x00b47, 0x00b48, mark},    {0x00b4b, 0x00b4d, mark},
    {0x00b55, 0x00b57, mark},    {0x00b62, 0x00b63, mark},    {0x00b82, 0x00b82, mark},
    {0x00bbe, 0x00bc2, mark},    {0x00bc6, 0x00bc8, mark},    {0x00bca, 0x00bcd, mark},
    {0x00bd7, 0x00bd7, mark},    {0x00c00, 0x00c04, mark},    {0x00c3c, 0x00c3c, mark},
    {0x00c3e, 0x00c44, mark},    {0x00c46, 0x00c48, mark},    {0x00c4a, 0x00c4d, mark},
    {0x00c55, 0x00c56, mark},    {0x00c62, 0x00c63, mark},    {0x00c81, 0x00c83, mark},
    {0x00cbc, 0x00cbc, mark},    {0x00cbe, 0x00cc4, mark},    {0x00cc6, 0x00cc8, mark},
    {0x00cca, 0x00ccd, mark},    {0x00cd5, 0x00cd6, mark},    {0x00ce2, 0x00ce3, mark},
    {0x00cf3, 0x00cf3, mark},    {0x00d00, 0x00d03, mark},    {0x00d3b, 0x00d3c, mark},
    {0x00d3e, 0x00d44, mark},    {0x00d46, 0x00d48, mark},    {0x00d4a, 0x00d4d, mark},
    {0x00d57, 0x00d57, mark},    {0x00d62, 0x00d63, mark},    {0x00d81, 0x00d83, mark},
    {0x00dca, 0x00dca, mark},    {0x00dcf, 0x00dd4, mark},    {0x00dd6, 0x00dd6, mark},
    {0x00dd8, 0x00ddf, mark},    {0x00df2, 0x00df3, mark},    {0x00e31, 0x00e31, mark},
    {0x00e34, 0x00e3a, mark},    {0x00e47, 0x00e4e, mark},    {0x00eb1, 0x00eb1, mark},
    {0x00eb4, 0x00ebc, mark},    {0x00ec8, 0x00ece, mark},    {0x00f18, 0x00f19, mark},
    {0x00f35, 0x00f35, mark},    {0x00f37, 0x00f37, mark},    {0x00f39, 0x00f39, mark},
    {0x00f3e, 0x00f3f, mark},    {0x00f71, 0x00f84, mark},    {0x00f86, 0x00f87, mark},
    {0x00f8d, 0x00f97, mark},    {0x00f99, 0x00fbc, mark},    {0x00fc6, 0x00fc6, mark},
    {0x0102b, 0x0103e, mark},    {0x01056, 0x01059, mark},    {0x0105e, 0x01060, mark},
    {0x01062, 0x01064, mark},    {0x01067, 0x0106d, mark},    {0x01071, 0x01074, mark},
    {0x01082, 0x0108d, mark},    {0x0108f, 0x0108f, mark},    {0x0109a, 0x0109d, mark},
    {0x0115f, 0x01160, escaped}, {0x0135d, 0x0135f, mark},    {0x01680, 0x01680, escaped},
    {0x01712, 0x01715, mark},    {0x01732, 0x01734, mark},    {0x01752, 0x01753, mark},
    {0x01772, 0x01773, mark},    {0x017b4, 0x017b5, escaped}, {0x017b6, 0x017d3, mark},
    {0x017dd, 0x017dd, mark},    {0x0180b, 0x0180f, escaped}, {0x01885, 0x01886, mark},
    {0x018a9, 0x018a9, mark},    {0x01920, 0x0192b, mark},    {0x01930, 0x0193b, mark},
    {0x01a17, 0x01a1b, mark},    {0x01a55, 0x01a5e, mark},    {0x01a60, 0x01a7c, mark},
    {0x01a7f, 0x01a7f, mark},    {0x01ab0, 0x01ace, mark},    {0x01b00, 0x01b04, mark},
    {0x01b34, 0x01b44, mark},    {0x01b6b, 0x01b73, mark},    {0x01b80, 0x01b82, mark},
    {0x01ba1, 0x01bad, mark},    {0x01be6, 0x01bf3, mark},    {0x01c24, 0x01c37, mark},
    {0x01cd0, 0x01cd2, mark},    {0x01cd4, 0x01ce8, mark},    {0x01ced, 0x01ced, mark},
    {0x01cf4, 0x01cf4, mark},    {0x01cf7, 0x01cf9, mark},    {0x01dc0, 0x01dff, mark},
    {0x02000, 0x0200f, escaped}, {0x02028, 0x0202f, escaped}, {0x0205f, 0x0206f, escaped},
    {0x020d0, 0x020f0, mark},    {0x02cef, 0x02cf1, mark},    {0x02d7f, 0x02d7f, mark},
    {0x02de0, 0x02dff, mark},    {0x03000, 0x03000, escaped}, {0x0302a, 0x0302f, mark},
    {0x03099, 0x0309a, mark},    {0x03164, 0x03164, escaped}, {0x0a66f, 0x0a672, mark},
    {0x0a674, 0x0a67d, mark},    {0x0a69e, 0x0a69f, mark},    {0x0a6f0, 0x0a6f1, mark},
    {0x0a802, 0x0a802, mark},    {0x0a806, 0x0a806, mark},    {0x0a80b, 0x0a80b, mark},
    {0x0a823, 0x0a827, mark},    {0x0a82c, 0x0a82c, mark},    {0x0a880, 0x0a881, mark},
    {0x0a8b4, 0x0a8c5, mark},    {0x0a8e0, 0x0a8f1, mark},    {0x0a8ff, 0x0a8ff, mark},
    {0x0a926, 0x0a92d, mark},    {0x0a947, 0x0a953, mark},    {0x0a980, 0x0a983, mark},
    {0x0a9b3, 0x0a9c0, mark},    {0x0a9e5, 0x0a9e5, mark},    {0x0aa29, 0x0aa36, mark},
    {0x0aa43, 0x0aa43, mark},    {0x0aa4c, 0x0aa4d, mark},    {0x0aa7b, 0x0aa7d, mark},
    {0x0aab0, 0x0aab0, mark},    {0x0aab2, 0x0aab4, mark},    {0x0aab7, 0x0aab8, mark},
    {0x0aabe, 0x0aabf, mark},    {0x0aac1, 0x0aac1, mark},    {0x0aaeb, 0x0aaef, mark},
    {0x0aaf5, 0x0aaf6, mark},    {0x0abe3, 0x0abea, mark},    {0x0abec, 0x0abed, mark},
    {0x0fb1e, 0x0fb1e, mark},    {0x0fe00, 0x0fe0f, escaped}, {0x0fe20, 0x0fe2f, mark},
    {0x0feff, 0x0feff, escaped}, {0x0ffa0, 0x0ffa0, escaped}, {0x0fff0, 0x0fffb, escaped},
    {0x101fd, 0x101fd, mark},    {0x102e0, 0x102e0, mark},    {0x10376, 0x1037a, mark},
    {0x10a01, 0x10a03, mark},    {0x10a05, 0x10a06, mark},    {0x10a0c, 0x10a0f, mark},
    {0x10a38, 0x10a3a, mark},    {0x10a3f, 0x10a3f, mark},    {0x10ae5, 0x10ae6, mark},
    {0x10d24, 0x10d27, mark},    {0x10eab, 0x10eac, mark},    {0x10efd, 0x10eff, mark},
    {0x10f46, 0x10f50, mark},    {0x10f82, 0x10f85, mark},    {0x11000, 0x11002, mark},
    {0x11038, 0x11046, mark},    {0x11070, 0x11070, mark},    {0x11073, 0x11074, mark},
    {0x1107f, 0x11082, mark},    {0x110b0, 0x110ba, mark},    {0x110bd, 0x110bd, escaped},
    {0x110c2, 0x110c2, mark},    {0x110cd, 0x110cd, escaped}, {0x11100, 0x11102, mark},
    {0x11127, 0x11134, mark},    {0x11145, 0x11146, mark},    {0x11173, 0x11173, mark},
    {0x11180, 0x11182, mark},    {0x111b3, 0x111c0, mark},    {0x111c9, 0x111cc, mark},
    {0x111ce, 0x111cf, mark},    {0x1122c, 0x11237, mark},    {0x1123e, 0x1123e, mark},
    {0x11241, 0x11241, mark},    {0x112df, 0x112ea, mark},    {0x11300, 0x11303, mark},
    {0x1133b, 0x1133c, mark},    {0x1133e, 0x11344, mark},    {0x11347, 0x11348, mark},
    {0x1134b, 0x1134d, mark},    {0x11357, 0x11357, mark},    {0x11362, 0x11363, mark},
    {0x11366, 0x1136c, mark},    {0x11370, 0x11374, mark},    {0x11435, 0x11446, mark},
    {0x1145e, 0x1145e, mark},    {0x114b0, 0x114c3, mark},    {0x115af, 0x115b5, mark},
    {0x115b8, 0x115c0, mark},    {0x115dc, 0x115dd, mark},    {0x11630, 0x11640, mark},
    {0x116ab, 0x116b7, mark},    {0x1171d, 0x1172b, mark},    {0x1182c, 0x1183a, mark},
    {0x11930, 0x11935, mark},    {0x11937, 0x11938, mark},    {0x1193b, 0x1193e, mark},
    {0x11940, 0x11940, mark},    {0x11942, 0x11943, mark},    {0x119d1, 0x119d7, mark},
    {0x119da, 0x119e0, mark},    {0x119e4, 0x119e4, mark},    {0x11a01, 0x11a0a, mark},
    {0x11a33, 0x11a39, mark},    {0x11a3b, 0x11a3e, mark},    {0x11a47, 0x11a47, mark},
    {0x11a51, 0x11a5b, mark},    {0x11a8a, 0x11a99, mark},    {0x11c2f, 0x11c36, mark},
    {0x11c38, 0x11c3f, mark},    {0x11c92, 0x11ca7, mark},    {0x11ca9, 0x11cb6, mark},
    {0x11d31, 0x11d36, mark},    {0x11d3a, 0x11d3a, mark},    {0x11d3c, 0x11d3d, mark},
    {0x11d3f, 0x11d45, mark},    {0x11d47, 0x11d47, mark},    {0x11d8a, 0x11d8e, mark},
    {0x11d90, 0x11d91, mark},    {0x11d93, 0x11d97, mark},    {0x11ef3, 0x11ef6, mark},
    {0x11f00, 0x11f01, mark},    {0x11f03, 0x11f03, mark},    {0x11f34, 0x11f3a, mark},
    {0x11f3e, 0x11f42, mark},    {0x13430, 0x1343f, escaped}, {0x13440, 0x13440, mark},
    {0x13447, 0x13455, mark},    {0x16af0, 0x16af4, mark},    {0x16b30, 0x16b36, mark},
    {0x16f4f, 0x16f4f, mark},    {0x16f51, 0x16f87, mark},    {0x16f8f, 0x16f92, mark},
    {0x16fe4, 0x16fe4, mark},    {0x16ff0, 0x16ff1, mark},    {0x1bc9d, 0x1bc9e, mark},
    {0x1bca0, 0x1bca3, escaped}, {0x1cf00, 0x1cf2d, mark},    {0x1cf30, 0x1cf46, mark},
    {0x1d165, 0x1d169, mark},    {0x1d16d, 0x1d172, mark},    {0x1d173, 0x1d17a, escaped},
    {0x1d17b, 0x1d182, mark},    {0x1d185, 0x1d18b, mark},    {0x1d1aa, 0x1d1ad, mark},
    {0x1d242, 0x1d244, mark},    {0x1da00, 0x1da36, mark},    {0x1da3b, 0x1da6c, mark},
    {0x1da75, 0x1da75, mark},    {0x1da84, 0x1da84, mark},    {0x1da9b, 0x1da9f, mark},
    {0x1daa1, 0x1daaf, mark},    {0x1e000, 0x1e006, mark},    {0x1e008, 0x1e018, mark},
    {0x1e01b, 0x1e021, mark},    {0x1e023, 0x1e024, mark},    {0x1e026, 0x1e02a, mark},
    {0x1e08f, 0x1e08f, mark},    {0x1e130, 0x1e136, mark},    {0x1e2ae, 0x1e2ae, mark},
    {0x1e2ec, 0x1e2ef, mark},    {0x1e4ec, 0x1e4ef, mark},    {0x1e8d0, 0x1e8d6, mark},
    {0x1e944, 0x1e94a, mark},    {0xe0000, 0xe0fff, escaped},
};
// End of the table made by tools/unicode-table.sh.
// clang-format on

// Sorted and apart, as the search below needs.
constexpr bool ascendingAndApart() {
    for (std::size_t i = 0; i < std::size(kCodePoints); ++i) {
        if (kCodePoints[i].first > kCodePoints[i].last) return false;
        // Ranges may touch but not share a code point: 0x0034e followed by 0x0034f passes, while
        // an equal or lower start is refused. The test of i keeps the first entry from looking at
        // one before it.
        if (i > 0 && kCodePoints[i].first <= kCodePoints[i - 1].last) return false;
    }
    return true;
}
// Checked while compiling: a table out of order stops the build, where the binary search would
// otherwise give wrong kinds without any sign of it.
static_assert(ascendingAndApart());

// Binary search on the ends of the ranges, then one look at the start of the range found. U+0301
// finds 0x00300..0x0034e and is a mark. U+00E9 finds the same range, the first that ends at or
// after it, but lies before its start and so is ordinary.
Kind kindOf(std::uint32_t codePoint) {
    // The first range whose last code point is not below this one.
    const auto* range =
        std::lower_bound(std::begin(kCodePoints), std::end(kCodePoints), codePoint,
                         [](const CodePointRange& r, std::uint32_t c) { return r.last < c; });
    // The end test must come first: a code point above the last range finds no entry, and there is
    // nothing to read `first` from.
    return range != std::end(kCodePoints) && range->first <= codePoint ? range->kind : ordinary;
}

// Whether a character of `kind` prints as it is after one of `before`, which is `escaped` when
// that one printed escaped or when the name begins here.
bool printsAsItIs(Kind kind, Kind before) {
    // No default case, so that a compiler warning about unhandled enumerators can point here when
    // a kind is added.
    switch (kind) {
    case ordinary:
        return true;
    case escaped:
        return false;
    case mark:
        // A mark after a mark that printed is accepted too, so a whole stack of marks on one
        // letter stays readable.
        return before != escaped;
    }
    // Reached only with a value that is none of the enumerators; the answer then is to escape.
    return false;
}

} // namespace

void appendPrintableName(std::string& out, std::string_view name) {
    // The start of the name counts as an escaped character, so a leading mark is escaped: a name
    // beginning with cc 81 begins with \xcc\x81 in the output.
    Kind before = escaped;
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t length = 1;
        // One escaped byte is the starting assumption, and the branches below change it only for
        // what they recognise. An ill-formed byte matches neither and keeps it.
        Kind kind = escaped;
        // ASCII has to be settled here, because the table starts at 0x80: kindOf would call a
        // control character, DEL or the backslash ordinary.
        if (static_cast<unsigned char>(name[i]) < 0x80) {
            kind = plainAscii(name[i]) ? ordinary : escaped;
        } else if (const Sequence sequence = wellFormedAt(name, i); sequence.length != 0) {
            // The whole character is taken in one step, so its bytes are printed together or
            // escaped together, never split between the two.
            length = sequence.length;
            kind = kindOf(sequence.codePoint);
        }
        // A byte that begins no well-formed sequence is escaped on its own: a continuation byte
        // after it is refused in turn when the loop comes to it.
        const std::string_view bytes = name.substr(i, length);
        if (printsAsItIs(kind, before)) {
            out += bytes;
            // Either ordinary or mark, since an escaped kind never gets into this branch.
            before = kind;
        } else {
            appendEscaped(out, bytes);
            // Records how the character was printed, not what it is. A mark escaped here counts as
            // escaped, so after U+200B two marks in a row are both escaped; storing `kind` instead
            // would let the second one print onto the first one's escape.
            before = escaped;
        }
        // At least 1 on every path, so the loop always moves on, and at most what is left, since
        // wellFormedAt refuses a sequence that runs past the end.
        i += length;
    }
}

// The same text as a new string, for a caller that has no line to append to.
std::string printableName(std::string_view name) {
    std::string out;
    appendPrintableName(out, name);
    return out;
}

// Writes the text from `at` on and returns the position just after its last character, so that the
// caller can continue there. No terminating zero is written and no size is checked: the caller
// must provide room for up to four characters for each byte of the name. The text is complete in a
// temporary string before the first character is copied, so if memory runs out while it is built,
// the buffer has not been touched.
char* writePrintableName(char* at, std::string_view name) {
    return std::ranges::copy(printableName(name), at).out;
}
