#include "report/link_line.hpp"

#include <format>
#include <string>

#include "report/output.hpp"
#include "report/printable_name.hpp"
#include "report/state_word.hpp"
#include "term/render.hpp"

namespace {

// Every byte as two lower-case hex digits, joined by ":"; empty for no address.
std::string hardwareAddressText(const std::vector<std::uint8_t>& address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) text += ':';
        text += std::format("{:02x}", address[i]);
    }
    return text;
}

} // namespace

void printLinkLine(const LinkRecord& link, const ReportStyles& styles) {
    // The faint fields take their leading space inside the style, so an absent hardware
    // address still leaves its space: "lo   65536 UP".
    print(render(styles.headerStyle, printableName(link.name)));
    print(" ");
    print(render(styles.addrStyle, " " + hardwareAddressText(link.hardwareAddress)));
    print(render(styles.addrStyle, std::format(" {}", link.mtu)));
    print(" ");
    print(stateWord(link.flags, styles));
    print("\n");
}
