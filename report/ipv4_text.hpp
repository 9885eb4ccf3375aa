#pragma once

#include "kernel/netlink/ipv4_address.hpp"

#include <cstddef>
#include <string>

// Dotted decimal: four numbers without leading zeros joined by ".".
[[nodiscard]] std::string dottedDecimal(const IPv4Address& address);

// The address, "/", the prefix length: the host part is kept as it is.
[[nodiscard]] std::string prefixText(const IPv4Address& address, unsigned prefixLength);

// The same texts appended to a line being built, so that a route or address line is one
// string with no temporary per piece.
void appendDottedDecimal(std::string& out, const IPv4Address& address);
void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength);

// The same texts written at `at`, for a line written in place; each returns the end. At most
// this many bytes: "255.255.255.255", and that with "/" and a 32-bit number.
inline constexpr std::size_t dottedDecimalMax = 15;
inline constexpr std::size_t prefixTextMax = dottedDecimalMax + 1 + 10;
[[nodiscard]] char* writeDottedDecimal(char* at, const IPv4Address& address);
[[nodiscard]] char* writePrefixText(char* at, const IPv4Address& address, unsigned prefixLength);
