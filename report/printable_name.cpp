#include "report/printable_name.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

void appendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes)
        appendEscaped(out, static_cast<unsigned char>(c));
}

// Printable ASCII other than the backslash: the one kind of byte that a plain name is made of.
bool plainAscii(char c) {
    return c >= 0x20 && c < 0x7f && c != '\\';
}

struct Sequence {
    std::size_t length = 0; // 0: the byte at the start begins no well-formed sequence
    std::uint32_t codePoint = 0;
};

// The well-formed UTF-8 sequence that starts at `at`, as Unicode's table of well-formed byte
// sequences gives them: the lead byte fixes the length and the range of the second byte, which
// is how overlong forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values
// above U+10FFFF (F4 90.., F5..FF) are refused; every further byte is 80..BF.
Sequence wellFormedAt(std::string_view name, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    std::uint32_t codePoint = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1fU;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0fU;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07U;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return {};
    }
    if (name.size() - at < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < low || next > high) return {};
        low = 0x80;
        high = 0xbf;
        codePoint = (codePoint << 6) | (next & 0x3fU);
    }
    return {length, codePoint};
}

struct CodePointRange {
    std::uint32_t first;
    std::uint32_t last;
};

// Characters that are well-formed but act on the terminal, or that a reader cannot see or
// that reorder the rest of the line: the C1 controls, every format character of Unicode 15.1
// (general category Cf, the bidirectional embeddings, overrides, isolates and marks among
// them) and the line and paragraph separators. In ascending order.
constexpr CodePointRange kShownEscaped[] = {
    {0x0080, 0x009f},   {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},
    {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},
    {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},
    {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
    {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};

// Sorted and apart, as the search below needs.
constexpr bool ascendingAndApart() {
    for (std::size_t i = 0; i < std::size(kShownEscaped); ++i) {
        if (kShownEscaped[i].first > kShownEscaped[i].last) return false;
        if (i > 0 && kShownEscaped[i].first <= kShownEscaped[i - 1].last) return false;
    }
    return true;
}
static_assert(ascendingAndApart());

bool shownEscaped(std::uint32_t codePoint) {
    // The first range whose last code point is not below this one.
    const auto* range =
        std::lower_bound(std::begin(kShownEscaped), std::end(kShownEscaped), codePoint,
                         [](const CodePointRange& r, std::uint32_t c) { return r.last < c; });
    return range != std::end(kShownEscaped) && range->first <= codePoint;
}

} // namespace

void appendPrintableName(std::string& out, std::string_view name) {
    // Nearly every name is plain ASCII: copy it whole.
    if (std::all_of(name.begin(), name.end(), plainAscii)) {
        out.append(name);
        return;
    }
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x80) {
            if (plainAscii(name[i]))
                out += name[i];
            else
                appendEscaped(out, byte);
            ++i;
            continue;
        }
        const Sequence sequence = wellFormedAt(name, i);
        if (sequence.length == 0) {
            // Each byte of an ill-formed sequence on its own: a continuation byte after the
            // refused lead is refused in turn when the loop comes to it.
            appendEscaped(out, byte);
            ++i;
            continue;
        }
        const std::string_view bytes = name.substr(i, sequence.length);
        if (shownEscaped(sequence.codePoint))
            appendEscaped(out, bytes);
        else
            out.append(bytes);
        i += sequence.length;
    }
}

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    appendPrintableName(out, name);
    return out;
}
