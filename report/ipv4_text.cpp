#include "report/ipv4_text.hpp"

namespace {

// Writes a number in decimal at `at` and returns the end. Written by hand: this runs for
// every address and route line, and a text this short is built faster digit by digit than
// through a general conversion and a string append per piece.
char* writeDecimal(char* at, unsigned number) {
    char digits[10]; // enough for any 32-bit number, written last digit first
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char* writeDottedDecimal(char* at, const IPv4Address& address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) *at++ = '.';
        at = writeDecimal(at, address[i]);
    }
    return at;
}

constexpr std::size_t dottedDecimalMax = 15; // "255.255.255.255"

} // namespace

void appendDottedDecimal(std::string& out, const IPv4Address& address) {
    char text[dottedDecimalMax];
    out.append(text, writeDottedDecimal(text, address));
}

void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength) {
    char text[dottedDecimalMax + 1 + 10]; // the address, "/", a 32-bit number
    char* end = writeDottedDecimal(text, address);
    *end++ = '/';
    out.append(text, writeDecimal(end, prefixLength));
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
