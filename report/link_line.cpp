#include "report/link_line.hpp"

#include "report/printable_name.hpp"
#include "report/state_word.hpp"
#include "term/in_place.hpp"
#include "term/render.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// The two lower-case hex digits of every byte, in the order of the bytes.
constexpr std::array<char, 512> hexPairs = [] {
    constexpr std::string_view digits = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        pairs[2 * byte] = digits[byte >> 4];
        pairs[2 * byte + 1] = digits[byte & 0xf];
    }
    return pairs;
}();

// Every byte as two lower-case hex digits, joined by ":"; nothing for no address.
char* writeHardwareAddress(char* at, std::span<const std::uint8_t> address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) *at++ = ':';
        std::memcpy(at, &hexPairs[2 * std::size_t{address[i]}], 2);
        at += 2;
    }
    return at;
}

std::size_t hardwareAddressMax(std::span<const std::uint8_t> address) {
    return 3 * address.size();
}

// Each faint field is its leading space and its value inside the style: the space stays when
// the value is empty.
template <class WriteValue>
char* writeFaintField(char* at, const ReportStyles& styles, ColorSupport level,
                      WriteValue writeValue) {
    at = writeStyleStart(at, level, styles.addrStyle);
    *at++ = ' ';
    at = writeValue(at);
    return writeStyleEnd(at, level, styles.addrStyle);
}

constexpr std::size_t faintFieldMax = styleStartMax + 1 + styleEndMax; // without the value
constexpr std::size_t mtuMax = 10;                                     // a 32-bit number

// The name made printable, in headerStyle.
char* writeName(char* at, const LinkRecord& link, const ReportStyles& styles, ColorSupport level) {
    at = writeStyleStart(at, level, styles.headerStyle);
    at = writePrintableName(at, link.name);
    return writeStyleEnd(at, level, styles.headerStyle);
}

std::size_t nameMax(const LinkRecord& link) {
    return styleStartMax + printableNameMax(link.name.size()) + styleEndMax;
}

} // namespace

void appendLinkLine(std::string& out, const LinkRecord& link, const ReportStyles& styles,
                    ColorSupport level) {
    const std::span<const std::uint8_t> address = link.hardwareAddress;
    const std::size_t most = nameMax(link) + 1 + faintFieldMax + hardwareAddressMax(address) +
                             faintFieldMax + mtuMax + 1 + stateWordMax + 1;
    appendInPlace(out, most, [&](char* at) {
        at = writeName(at, link, styles, level);
        *at++ = ' ';
        at = writeFaintField(at, styles, level,
                             [&](char* value) { return writeHardwareAddress(value, address); });
        at = writeFaintField(at, styles, level, [&](char* value) {
            return std::to_chars(value, value + mtuMax, link.mtu).ptr;
        });
        *at++ = ' ';
        at = writeStateWord(at, link.flags, styles, level);
        *at++ = '\n';
        return at;
    });
}

void appendInterfaceLine(std::string& out, const LinkRecord& link, const ReportStyles& styles,
                         ColorSupport level) {
    constexpr std::size_t indentation = 5;
    appendInPlace(out, indentation + nameMax(link) + 1 + stateWordMax + 1, [&](char* at) {
        at = writeIndentation(at, indentation);
        at = writeName(at, link, styles, level);
        *at++ = ' ';
        at = writeStateWord(at, link.flags, styles, level);
        *at++ = '\n';
        return at;
    });
}
