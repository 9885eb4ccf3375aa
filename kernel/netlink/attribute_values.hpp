#pragma once

#include "kernel/failure.hpp"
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

[[nodiscard]] inline Result<std::uint32_t> readU32Attribute(Bytes value) {
    auto number = readValue<std::uint32_t>(value);
    if (!number) return malformed();
    return *number;
}

[[nodiscard]] inline Result<std::int32_t> readS32Attribute(Bytes value) {
    auto number = readValue<std::int32_t>(value);
    if (!number) return malformed();
    return *number;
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

[[nodiscard]] inline Result<IPv4Address> readIPv4Attribute(Bytes value) {
    auto address = copyIPv4(value);
    if (!address) return malformed();
    return *address;
}

// Stores a read value into a record's field, or passes the failure on to the walk.
template <class T, class Field> [[nodiscard]] Result<void> store(Result<T> value, Field& field) {
    if (!value) return std::unexpected(value.error());
    field = *value;
    return {};
}
