#pragma once

#include "term/color_support.hpp"
#include "term/text_style.hpp"

#include <algorithm>
#include <cstddef>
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

// The sequences around a styled text, for a line that writes its text in place. Text given
// to them goes out as it is: it must hold no tab and no CR (the digits, dots and fixed words
// the report makes, a name made printable), which is all the rendering above would change.

// The most bytes the sequence before a text takes, "\x1b[1;2;38;5;255m", and the one after,
// "\x1b[0m".
inline constexpr std::size_t styleStartMax = 15;
inline constexpr std::size_t styleEndMax = 4;

// Whether text in the style shows as it is at the level, with no sequence around it: at no
// colour, or for a style without attributes.
[[nodiscard]] inline bool showsPlain(ColorSupport level, const TextStyle& style) {
    return level == ColorSupport::None || (!style.bold && !style.faint && !style.foreground);
}

// Writes the sequence that opens text in the style at the level, where it does not show
// plain, and returns the end.
[[nodiscard]] char* writeStyleSequence(char* at, ColorSupport level, const TextStyle& style);

// Writes what opens text in the style at the level, and returns its end: nothing at all where
// the text shows plain.
[[nodiscard]] inline char* writeStyleStart(char* at, ColorSupport level, const TextStyle& style) {
    return showsPlain(level, style) ? at : writeStyleSequence(at, level, style);
}

// Writes what closes it, and returns its end: the reset, or nothing where the start was nothing.
[[nodiscard]] inline char* writeStyleEnd(char* at, ColorSupport level, const TextStyle& style) {
    constexpr std::string_view reset = "\x1b[0m";
    return showsPlain(level, style) ? at : std::ranges::copy(reset, at).out;
}

// Writes the text in the style, and returns the end.
[[nodiscard]] inline char* writeStyled(char* at, ColorSupport level, const TextStyle& style,
                                       std::string_view text) {
    at = writeStyleStart(at, level, style);
    at = std::ranges::copy(text, at).out;
    return writeStyleEnd(at, level, style);
}
