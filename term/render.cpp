#include "term/render.hpp"

#include "term/base_color.hpp"

namespace {

constexpr std::string_view escape = "\x1b[";
constexpr std::string_view reset = "\x1b[0m";

void appendNormalized(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t') {
            out += "    ";
        } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
}

void appendForeground(std::string& out, ColorSupport level, std::uint8_t index) {
    if (level == ColorSupport::Basic16) {
        const int base = nearestBaseColor(index);
        out += std::to_string(base < 8 ? 30 + base : 90 + (base - 8));
        return;
    }
    out += "38;5;";
    out += std::to_string(index);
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
