/*
 * Turns text and a style into terminal output, with the escape codes that the colour level allows.
 * render looks up the run's level and calls renderAt, which hands a new string to appendRendered;
 * that writes the codes, the normalised text and a reset.
 */
#include "term/render.hpp"

#include "term/base_color.hpp"

#include <charconv>

namespace {

constexpr std::string_view escape = "\x1b[";
constexpr std::string_view reset = "\x1b[0m";

// Appends the text with each tab as four spaces and each CR LF as LF. Most pieces hold
// neither, so the text goes in runs between them rather than a character at a time.
void appendNormalized(std::string& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\r') continue;
        // A CR without an LF after it stays in the run; the size test comes first so that text[i +
        // 1] is not read past the end.
        if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) continue;
        out.append(text.substr(run, i - run));
        if (c == '\t') {
            out.append("    ");
        } else {
            out += '\n';
            ++i;
        }
        run = i + 1;
    }
    out.append(text.substr(run));
}

void appendNumber(std::string& out, int value) {
    // Room for the values passed here, at most three digits (255); written.ptr marks the end, as
    // to_chars adds no terminating null.
    char digits[4];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void appendForeground(std::string& out, ColorSupport level, std::uint8_t index) {
    if (level == ColorSupport::Basic16) {
        const int base = nearestBaseColor(index);
        // Bases 0..7 map to 30..37 and 8..15 to 90..97: base 12 gives 90 + 4 = 94.
        appendNumber(out, base < 8 ? 30 + base : 90 + (base - 8));
        return;
    }
    // Direct24 lands here too, as styles hold palette indices rather than RGB values.
    out += "38;5;";
    appendNumber(out, index);
}

} // namespace

void appendRendered(std::string& out, ColorSupport level, const TextStyle& style,
                    std::string_view text) {
    if (level == ColorSupport::None || (!style.bold && !style.faint && !style.foreground)) {
        appendNormalized(out, text);
        return;
    }
    out += escape;
    bool first = true;
    // Puts a semicolon before an attribute unless it is the first: bold with foreground 63 gives
    // 1;38;5;63 at Indexed256.
    auto separate = [&] {
        if (!first) out += ';';
        first = false;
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
    appendNormalized(out, text);
    out += reset;
}

std::string renderAt(ColorSupport level, const TextStyle& style, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendRendered(out, level, style, text);
    return out;
}

std::string render(const TextStyle& style, std::string_view text) {
    return renderAt(colorSupport(), style, text);
}
