/*
 * Turns a style and a colour level into SGR sequences appended to the line being built. The start
 * and the end ask the same showsPlain test, so a reset is written exactly when a sequence was
 * opened, as long as both are given the same level and style.
 */
#include "term/render.hpp"

#include "term/base_color.hpp"

namespace {

// Whether text in the style shows as it is at the level, with no sequence around it.
bool showsPlain(ColorSupport level, const TextStyle& style) {
    return level == ColorSupport::None || (!style.bold && !style.faint && !style.foreground);
}

// The foreground parameter: the nearest base colour's at 16 colours, else the palette index.
void appendForeground(std::string& out, ColorSupport level, std::uint8_t index) {
    if (level == ColorSupport::Basic16) {
        const int base = nearestBaseColor(index);
        // Bases 0..7 map to 30..37 and 8..15 to 90..97: palette entry 63 has base 12, which gives
        // 94.
        out += std::to_string(base < 8 ? 30 + base : 90 + (base - 8));
        return;
    }
    // Direct24 takes this form too, since a style holds a palette index and no RGB value.
    out += "38;5;";
    out += std::to_string(index);
}

} // namespace

void appendStyleStart(std::string& out, ColorSupport level, const TextStyle& style) {
    if (showsPlain(level, style)) return;
    out += "\x1b[";
    // The length after the opening bytes tells whether a parameter has been written yet, so only
    // later ones get a semicolon: bold with foreground 63 gives "1;38;5;63".
    const std::size_t first = out.size();
    auto separate = [&] {
        if (out.size() != first) out += ';';
    };
    if (style.bold) {
        separate();
        out += '1';
    }
    if (style.faint) {
        separate();
        out += '2';
    }
    if (style.foreground) {
        separate();
        appendForeground(out, level, *style.foreground);
    }
    out += 'm';
}

void appendStyleEnd(std::string& out, ColorSupport level, const TextStyle& style) {
    if (!showsPlain(level, style)) out += "\x1b[0m";
}

void appendRendered(std::string& out, ColorSupport level, const TextStyle& style,
                    std::string_view text) {
    appendStyled(out, level, style, [&] { out += text; });
}

std::string render(ColorSupport level, const TextStyle& style, std::string_view text) {
    std::string out;
    appendRendered(out, level, style, text);
    return out;
}
