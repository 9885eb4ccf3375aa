#pragma once

#include "term/color_support.hpp"
#include "term/text_style.hpp"

#include <string>
#include <string_view>

// The text wrapped in the style's SGR sequences at the given level.
[[nodiscard]] std::string renderAt(ColorSupport level, const TextStyle& style,
                                   std::string_view text);

// The same text appended to a line being built.
void appendRendered(std::string& out, ColorSupport level, const TextStyle& style,
                    std::string_view text);

// The same at the run's colour level (determined on first use).
[[nodiscard]] std::string render(const TextStyle& style, std::string_view text);
