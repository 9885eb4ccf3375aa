#pragma once

#include "term/color_support.hpp"
#include "term/text_style.hpp"

#include <string>
#include <string_view>

// A styled text is the style's SGR sequence, the text byte for byte and the reset:
// "\x1b[1;38;5;63m" "eth0" "\x1b[0m". At no colour, or for a style without attributes, it is
// the text alone. Each piece is appended to the line being built. No text is rewritten: the
// report styles its own fixed words and names made printable, so none holds a tab or a CR.

// What opens text in the style at the level: nothing where the text shows alone.
void appendStyleStart(std::string& out, ColorSupport level, const TextStyle& style);

// What closes it: the reset, or nothing where the start was nothing.
void appendStyleEnd(std::string& out, ColorSupport level, const TextStyle& style);

// The text that `appendText` appends, inside the style's sequences.
template <class AppendText>
void appendStyled(std::string& out, ColorSupport level, const TextStyle& style,
                  AppendText appendText) {
    appendStyleStart(out, level, style);
    appendText();
    appendStyleEnd(out, level, style);
}

// The text in the style, appended to a line being built.
void appendRendered(std::string& out, ColorSupport level, const TextStyle& style,
                    std::string_view text);

// The same as a string of its own.
[[nodiscard]] std::string render(ColorSupport level, const TextStyle& style, std::string_view text);
