#pragma once

#include "kernel/netlink/ipv4_address.hpp"

#include <string>

// Dotted decimal: four numbers without leading zeros joined by ".".
[[nodiscard]] std::string dottedDecimal(const IPv4Address& address);

// The address, "/", the prefix length: the host part is kept as it is.
[[nodiscard]] std::string prefixText(const IPv4Address& address, unsigned prefixLength);

// The same texts appended to a line being built, so that a route or address line is one
// string with no temporary per piece.
void appendDottedDecimal(std::string& out, const IPv4Address& address);
void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength);
