#pragma once

// What a line function of the report appends to an empty string, for the line tables.
#include "term/color_support.hpp"

#include <string>

template <class Append, class... Args> std::string lineText(Append append, const Args&... args) {
    std::string out;
    append(out, args...);
    return out;
}

inline constexpr ColorSupport kNone = ColorSupport::None;
inline constexpr ColorSupport kBasic16 = ColorSupport::Basic16;
inline constexpr ColorSupport kIndexed256 = ColorSupport::Indexed256;
