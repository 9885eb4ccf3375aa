#include "term/render.hpp"

#include "term/base_color.hpp"
#include "term/in_place.hpp"

#include <algorithm>
#include <charconv>

namespace {

// Appends the text with each tab as four spaces and each CR LF as LF. Most pieces hold
// neither, so the text goes in runs between them rather than a character at a time.
void appendNormalized(std::string& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\r') continue;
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

char* writeNumber(char* at, int value) {
    return std::to_chars(at, at + 3, value).ptr; // an SGR parameter here is below 256
}

char* writeForeground(char* at, ColorSupport level, std::uint8_t index) {
    if (level == ColorSupport::Basic16) {
        const int base = nearestBaseColor(index);
        return writeNumber(at, base < 8 ? 30 + base : 90 + (base - 8));
    }
    constexpr std::string_view indexed = "38;5;";
    return writeNumber(std::ranges::copy(indexed, at).out, index);
}

} // namespace

char* writeStyleSequence(char* at, ColorSupport level, const TextStyle& style) {
    *at++ = '\x1b';
    *at++ = '[';
    char* const first = at;
    auto separate = [&] {
        if (at != first) *at++ = ';';
    };
    if (style.bold) {
        separate();
        *at++ = '1';
    }
    if (style.faint) {
        separate();
        *at++ = '2';
    }
    if (style.foreground) {
        separate();
        at = writeForeground(at, level, *style.foreground);
    }
    *at++ = 'm';
    return at;
}

void appendRendered(std::string& out, ColorSupport level, const TextStyle& style,
                    std::string_view text) {
    if (showsPlain(level, style)) {
        appendNormalized(out, text);
        return;
    }
    appendInPlace(out, styleStartMax, [&](char* at) { return writeStyleStart(at, level, style); });
    appendNormalized(out, text);
    appendInPlace(out, styleEndMax, [&](char* at) { return writeStyleEnd(at, level, style); });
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
