#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"

#include <cstdint>
#include <linux/netlink.h>
#include <type_traits>

//   <------- nla_len (header + value) ------->
//  +-----------+-----------+------------------+- - - -+
//  |  nla_len  | nla_type  |      value       |  pad  |
//  |  16 bits  |  16 bits  |  nla_len - 4     | to 4  |
//  +-----------+-----------+------------------+- - - -+
struct Attribute {
    std::uint16_t type; // nested and byte-order bits cleared
    Bytes value;
};

// Walks an attribute list, calling visit(Attribute) for each. This is the one place where
// attribute bounds are checked: fewer than 4 bytes left, a length below 4 or a length past
// the end fails with "invalid argument". visit may return Result<void> to stop the walk
// with its own failure (a malformed nested list, say).
template <class Visit> [[nodiscard]] Result<void> forEachAttribute(Bytes bytes, Visit&& visit) {
    while (!bytes.empty()) {
        if (bytes.size() < NLA_HDRLEN) return malformed();
        // Both reads are within the four bytes just checked. This loop runs for every
        // attribute of every message, and two plain reads keep it tightest (bench/README.md).
        // NOLINTBEGIN(bugprone-unchecked-optional-access)
        const auto length = *readValue<std::uint16_t>(bytes);
        const auto type = *readValue<std::uint16_t>(bytes.subspan(2));
        // NOLINTEND(bugprone-unchecked-optional-access)
        if (length < NLA_HDRLEN || length > bytes.size()) return malformed();
        const Attribute attribute{static_cast<std::uint16_t>(type & NLA_TYPE_MASK),
                                  bytes.subspan(NLA_HDRLEN, length - NLA_HDRLEN)};
        if constexpr (std::is_void_v<std::invoke_result_t<Visit&, const Attribute&>>) {
            visit(attribute);
        } else {
            if (auto visited = visit(attribute); !visited) return visited;
        }
        const std::size_t advance = NLA_ALIGN(std::size_t{length});
        bytes = bytes.subspan(advance < bytes.size() ? advance : bytes.size());
    }
    return {};
}
