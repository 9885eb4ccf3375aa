#include "term/render.hpp"

#include "term/base_color.hpp"

#include <vector>

namespace {

constexpr std::string_view escape = "\x1b[";
constexpr std::string_view reset = "\x1b[0m";

std::string normalized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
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
    return out;
}

std::string foregroundParameter(ColorSupport level, std::uint8_t index) {
    if (level == ColorSupport::Basic16) {
        const int base = nearestBaseColor(index);
        return std::to_string(base < 8 ? 30 + base : 90 + (base - 8));
    }
    return "38;5;" + std::to_string(index);
}

} // namespace

std::string renderAt(ColorSupport level, const TextStyle& style, std::string_view text) {
    std::string body = normalized(text);
    if (level == ColorSupport::None) return body;
    std::vector<std::string> parameters;
    if (style.bold) parameters.emplace_back("1");
    if (style.faint) parameters.emplace_back("2");
    if (style.foreground) parameters.push_back(foregroundParameter(level, *style.foreground));
    if (parameters.empty()) return body;

    std::string out(escape);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0) out += ';';
        out += parameters[i];
    }
    out += 'm';
    out += body;
    out += reset;
    return out;
}

std::string render(const TextStyle& style, std::string_view text) {
    return renderAt(colorSupport(), style, text);
}
