#pragma once

#include <array>
#include <cstdint>
#include <string>

using IPv4Address = std::array<std::uint8_t, 4>;

// Dotted decimal: four numbers without leading zeros joined by ".".
[[nodiscard]] std::string dottedDecimal(const IPv4Address& address);

// The address, "/", the prefix length: the host part is kept as it is.
[[nodiscard]] std::string prefixText(const IPv4Address& address, unsigned prefixLength);
