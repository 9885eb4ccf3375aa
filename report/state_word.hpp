#pragma once

#include "term/color_support.hpp"
#include "term/render.hpp"
#include "term/styles.hpp"

#include <cstddef>
#include <cstdint>

// "UP" in upStyle when IFF_UP is set, otherwise "DOWN" in downStyle; carrier plays no part.
// Written at `at`, for a line written in place, in at most this many bytes; returns the end.
inline constexpr std::size_t stateWordMax = styleStartMax + 4 + styleEndMax;
[[nodiscard]] char* writeStateWord(char* at, std::uint32_t flags, const ReportStyles& styles,
                                   ColorSupport level);
