#include "report/link_line.hpp"

#include "report/printable_name.hpp"
#include "report/state_word.hpp"
#include "term/render.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace {

// Every byte as two lower-case hex digits, joined by ":"; nothing for no address.
void appendHardwareAddress(std::string& out, std::span<const std::uint8_t> address) {
    constexpr std::string_view digits = "0123456789abcdef";
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) out += ':';
        out += digits[address[i] >> 4];
        out += digits[address[i] & 0xf];
    }
}

// The name made printable, in headerStyle.
void appendName(std::string& out, const LinkRecord& link, const ReportStyles& styles) {
    appendStyled(out, styles.level, styles.headerStyle,
                 [&] { appendPrintableName(out, link.name); });
}

} // namespace

void appendLinkLine(std::string& out, const LinkRecord& link, const ReportStyles& styles) {
    appendName(out, link, styles);
    out += ' ';
    // Each faint field is its leading space and its value inside addrStyle: the space stays
    // when the value is empty.
    appendStyled(out, styles.level, styles.addrStyle, [&] {
        out += ' ';
        appendHardwareAddress(out, link.hardwareAddress);
    });
    appendStyled(out, styles.level, styles.addrStyle, [&] {
        out += ' ';
        out += std::to_string(link.mtu);
    });
    out += ' ';
    appendStateWord(out, link.flags, styles);
    out += '\n';
}

void appendInterfaceLine(std::string& out, const LinkRecord& link, const ReportStyles& styles) {
    out.append(5, ' ');
    appendName(out, link, styles);
    out += ' ';
    appendStateWord(out, link.flags, styles);
    out += '\n';
}
