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
        // The header is NLA_HDRLEN bytes; fewer left is a malformed list.
        static_assert(sizeof(nlattr) == NLA_HDRLEN);
        const auto header = readValue<nlattr>(bytes);
        if (!header) return malformed();
        const std::uint16_t length = header->nla_len;
        const std::uint16_t type = header->nla_type;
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
