#include "report/ipv4_text.hpp"

#include <array>
#include <charconv>
#include <cstdint>

namespace {

// The digits of every number below 256, three places each from the first digit on.
constexpr std::size_t places = 3;
using ByteDigits = std::array<char, places * 256>;
constexpr ByteDigits byteDigits = [] {
    ByteDigits digits{};
    for (std::size_t number = 0; number < 256; ++number) {
        char* at = &digits[places * number];
        if (number >= 100) *at++ = static_cast<char>('0' + number / 100);
        if (number >= 10) *at++ = static_cast<char>('0' + number / 10 % 10);
        *at = static_cast<char>('0' + number % 10);
    }
    return digits;
}();

// One number of the address, from the table above: every address of every line has four.
char* writeByteDecimal(char* at, std::uint8_t number) {
    const char* digits = &byteDigits[places * number];
    at[0] = digits[0];
    if (number < 10) return at + 1;
    at[1] = digits[1];
    if (number < 100) return at + 2;
    at[2] = digits[2];
    return at + 3;
}

} // namespace

char* writeDottedDecimal(char* at, const IPv4Address& address) {
    const IPv4Address bytes = address; // held apart from the text written
    at = writeByteDecimal(at, bytes[0]);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        *at++ = '.';
        at = writeByteDecimal(at, bytes[i]);
    }
    return at;
}

char* writePrefixText(char* at, const IPv4Address& address, unsigned prefixLength) {
    at = writeDottedDecimal(at, address);
    *at++ = '/';
    return std::to_chars(at, at + 10, prefixLength).ptr; // room for any 32-bit number
}

void appendDottedDecimal(std::string& out, const IPv4Address& address) {
    char text[dottedDecimalMax];
    out.append(text, writeDottedDecimal(text, address));
}

void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength) {
    char text[prefixTextMax];
    out.append(text, writePrefixText(text, address, prefixLength));
}

std::string dottedDecimal(const IPv4Address& address) {
    std::string text;
    appendDottedDecimal(text, address);
    return text;
}

std::string prefixText(const IPv4Address& address, unsigned prefixLength) {
    std::string text;
    appendPrefixText(text, address, prefixLength);
    return text;
}
