#pragma once

// The texts of decoded records as the report's lines show them, for the decoders' tables:
// each made by the line function that prints it.
#include "report/address_lines.hpp"
#include "report/ipv4_text.hpp"
#include "term/styles.hpp"

#include <string>

inline std::string dottedDecimal(const IPv4Address& address) {
    std::string text;
    appendDottedDecimal(text, address);
    return text;
}

inline std::string prefixText(const IPv4Address& address, unsigned prefixLength) {
    std::string text;
    appendPrefixText(text, address, prefixLength);
    return text;
}

// What an address line shows of the record: the line without indentation, colour or newline.
inline std::string addressText(const AddressRecord& record) {
    std::string line;
    appendAddressLine(line, 0, record, buildStyles(ColorSupport::None));
    line.pop_back();
    return line;
}
