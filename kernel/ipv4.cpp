/*
 * Writes IPv4 addresses as text by appending to the caller's string; the functions that return a
 * string start from an empty one and call the appending form, so both give the same text.
 */
#include "kernel/ipv4.hpp"

#include <charconv>

namespace {

void appendDecimal(std::string& out, unsigned number) {
    char digits[10]; // enough for any unsigned 32-bit number
    const auto converted = std::to_chars(digits, digits + sizeof digits, number);
    // to_chars writes no terminating NUL, so the end it returns sets the length: 7 appends one
    // digit, 255 three.
    out.append(digits, converted.ptr);
}

} // namespace

void appendDottedDecimal(std::string& out, const IPv4Address& address) {
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) out += '.';
        appendDecimal(out, address[i]);
    }
}

void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength) {
    appendDottedDecimal(out, address);
    out += '/';
    appendDecimal(out, prefixLength);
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
