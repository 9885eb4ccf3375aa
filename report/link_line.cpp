#include "report/link_line.hpp"

#include "report/output.hpp"
#include "report/printable_name.hpp"
#include "report/state_word.hpp"
#include "term/render.hpp"

#include <string>
#include <string_view>

namespace {

// Every byte as two lower-case hex digits, joined by ":"; empty for no address.
std::string hardwareAddressText(const std::vector<std::uint8_t>& address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) text += ':';
        constexpr char hex[] = "0123456789abcdef";
        text += hex[address[i] >> 4];
        text += hex[address[i] & 0xf];
    }
    return text;
}

// A format piece (" %s", " %d") is rendered first and its placeholder filled afterwards, so
// the style's sequences surround the space and the value alike.
std::string styledField(const TextStyle& style, std::string_view piece, std::string_view value) {
    std::string field = render(style, piece);
    field.replace(field.find('%'), 2, value);
    return field;
}

} // namespace

void printLinkLine(const LinkRecord& link, const ReportStyles& styles) {
    // The faint fields take their leading space inside the style, so an absent hardware
    // address still leaves its space: "lo   65536 UP".
    print(render(styles.headerStyle, printableName(link.name)));
    print(" ");
    print(styledField(styles.addrStyle, " %s", hardwareAddressText(link.hardwareAddress)));
    print(styledField(styles.addrStyle, " %d", std::to_string(link.mtu)));
    print(" ");
    print(stateWord(link.flags, styles));
    print("\n");
}
