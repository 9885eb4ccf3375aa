/*
 * Builds address text straight at the end of the caller's string, digit by digit.
 */
#include "report/ipv4_text.hpp"

#include <cstddef>
#include <cstdint>

namespace {

// One number of the address, without leading zeros.
void appendByteDecimal(std::string& out, std::uint8_t number) {
    if (number >= 100) out += static_cast<char>('0' + number / 100);
    // Testing the whole number keeps a zero in the middle: 105 gives 1, then 105 / 10 % 10 = 0,
    // then 5, while 7 gives one digit.
    if (number >= 10) out += static_cast<char>('0' + number / 10 % 10);
    out += static_cast<char>('0' + number % 10);
}

} // namespace

void appendDottedDecimal(std::string& out, const IPv4Address& address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) out += '.';
        appendByteDecimal(out, address[i]);
    }
}

void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength) {
    appendDottedDecimal(out, address);
    out += '/';
    out += std::to_string(prefixLength);
}
