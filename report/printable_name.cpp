#include "report/printable_name.hpp"

#include <algorithm>

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

// 0xc2 may start a C1 control; whether it does depends on the next byte.
bool mayNeedEscape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f || byte == 0xc2;
}

} // namespace

void appendPrintableName(std::string& out, std::string_view name) {
    // Nearly every name is plain: copy it whole unless some byte may need an escape.
    if (std::none_of(name.begin(), name.end(), mayNeedEscape)) {
        out.append(name);
        return;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7f) {
            appendEscaped(out, byte);
        } else if (byte == 0xc2 && i + 1 < name.size() &&
                   static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            appendEscaped(out, byte);
            appendEscaped(out, static_cast<unsigned char>(name[++i]));
        } else {
            out += name[i];
        }
    }
}

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    appendPrintableName(out, name);
    return out;
}
