#pragma once

#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/ipv4_address.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

// Typed readers for attribute values: the size is checked, then the bytes are copied.
// A value too short for its type is malformed, as the kernel never sends one. A number is
// read from the front of a longer value, as the kernel's own readers of such attributes do;
// an address is taken only at its exact size, since the size tells the family: sixteen
// bytes are an IPv6 address, whose first four would show an address that is none.

// A number from the front of a value into `field`: false, and `field` untouched, for a value
// too short to hold one. A walk notes the false and fails once afterwards.
template <class Number> [[nodiscard]] bool readNumber(Bytes value, Number& field) {
    const auto number = readValue<Number>(value);
    if (!number) return false;
    field = *number;
    return true;
}

// An IPv4 address attribute holds exactly four bytes; nothing for any other size. This form
// suits a hot walk that notes a bad value and fails once afterwards.
[[nodiscard]] inline std::optional<IPv4Address> copyIPv4(Bytes value) {
    if (value.size() != 4) return std::nullopt;
    IPv4Address address;
    std::memcpy(address.data(), value.data(), 4);
    return address;
}

// The same check for a walk that keeps the four bytes as they lie, in network order, in a
// number of its own: false, and `bits` untouched, for any other size.
[[nodiscard]] inline bool copyIPv4(Bytes value, std::uint32_t& bits) {
    if (value.size() != 4) return false;
    std::memcpy(&bits, value.data(), 4);
    return true;
}
