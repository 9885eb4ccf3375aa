#pragma once

// What a line function of the report appends to an empty string, for the line tables.
#include "term/styles.hpp"

#include <cstdio>
#include <string>

template <class Append, class... Args> std::string lineText(Append append, const Args&... args) {
    std::string out;
    append(out, args...);
    return out;
}

inline constexpr ColorSupport kNone = ColorSupport::None;
inline constexpr ColorSupport kBasic16 = ColorSupport::Basic16;
inline constexpr ColorSupport kIndexed256 = ColorSupport::Indexed256;

// The longest name a link can have (15 bytes) made of one byte that prints escaped, and what
// it prints as: every field of a line at its longest.
struct EscapedName {
    std::string name;
    std::string printed;
};
inline EscapedName longestEscapedName(unsigned char byte) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    EscapedName longest;
    for (int i = 0; i < 15; ++i) {
        longest.name += static_cast<char>(byte);
        longest.printed += escape;
    }
    return longest;
}
