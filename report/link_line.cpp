#include "report/link_line.hpp"

#include "report/printable_name.hpp"
#include "report/state_word.hpp"
#include "term/render.hpp"

#include <span>
#include <string_view>

namespace {

// Every byte as two lower-case hex digits, joined by ":"; empty for no address.
void appendHardwareAddressText(std::string& out, std::span<const std::uint8_t> address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) out += ':';
        constexpr char hex[] = "0123456789abcdef";
        out += hex[address[i] >> 4];
        out += hex[address[i] & 0xf];
    }
}

void appendName(std::string& out, const LinkRecord& link, const ReportStyles& styles,
                ColorSupport level) {
    appendRendered(out, level, styles.headerStyle, printableName(link.name));
}

} // namespace

void appendLinkLine(std::string& out, const LinkRecord& link, const ReportStyles& styles,
                    ColorSupport level) {
    appendName(out, link, styles, level);
    out += ' ';
    // Each faint field is its leading space and its value, rendered as one text.
    std::string field(1, ' ');
    appendHardwareAddressText(field, link.hardwareAddress);
    appendRendered(out, level, styles.addrStyle, field);
    field.resize(1);
    field += std::to_string(link.mtu);
    appendRendered(out, level, styles.addrStyle, field);
    out += ' ';
    appendStateWord(out, link.flags, styles, level);
    out += '\n';
}

void appendInterfaceLine(std::string& out, const LinkRecord& link, const ReportStyles& styles,
                         ColorSupport level) {
    out.append(5, ' ');
    appendName(out, link, styles, level);
    out += ' ';
    appendStateWord(out, link.flags, styles, level);
    out += '\n';
}
