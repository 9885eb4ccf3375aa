#pragma once

#include <array>
#include <cstdint>
#include <string>

using IPv4Address = std::array<std::uint8_t, 4>;

// Dotted decimal: four numbers without leading zeros joined by ".".
[[nodiscard]] std::string dottedDecimal(const IPv4Address& address);
