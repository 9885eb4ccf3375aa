#include "report/printable_name.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

// Characters that are well-formed but act on the terminal or on the order in which the rest
// of the line is shown: the C1 controls and the bidirectional embeddings, overrides and
// isolates.
bool shownEscaped(std::uint32_t codePoint) {
    return (codePoint >= 0x80 && codePoint <= 0x9f) ||
           (codePoint >= 0x202a && codePoint <= 0x202e) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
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
