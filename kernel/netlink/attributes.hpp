#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <optional>
#include <type_traits>
#include <utility>

//   <------- nla_len (header + value) ------->
//  +-----------+-----------+------------------+- - - -+
//  |  nla_len  | nla_type  |      value       |  pad  |
//  |  16 bits  |  16 bits  |  nla_len - 4     | to 4  |
//  +-----------+-----------+------------------+- - - -+
struct Attribute {
    std::uint16_t type; // nested and byte-order bits cleared
    Bytes value;
};

// Walks an attribute list, calling step(Attribute) for each while it returns true. This is
// the one place where attribute bounds are checked: fewer than 4 bytes left, a length below
// 4 or a length past the end make it return false, as does a step that returns false. It
// runs for every attribute of every message the tool reads (about forty in each link
// message), so it keeps to a cursor and a count and builds no failure of its own.
template <class Step> [[nodiscard]] bool walkAttributes(Bytes bytes, Step&& step) {
    // `rest` is the count of bytes past the header of the attribute at `at`; once the walk is
    // past the last attribute, minus what is left: -4 where the list ends with it, down to -7
    // where its padding is missing, -3 to -1 for a stray tail shorter than a header. `at` is
    // an address as a number, since it may then point a few bytes past the list.
    constexpr auto header = static_cast<std::ptrdiff_t>(NLA_HDRLEN);
    auto rest = static_cast<std::ptrdiff_t>(bytes.size()) - header;
    auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
    while (rest >= 0) {
        // An offset into the list instead compiled to more per attribute (bench/README.md).
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        const auto* attribute = reinterpret_cast<const std::byte*>(at);
        std::uint16_t length = 0;
        std::uint16_t type = 0;
        std::memcpy(&length, attribute, sizeof length);
        std::memcpy(&type, attribute + 2, sizeof type);
        // One unsigned test for both bounds: a length below 4 wraps round past any size.
        const auto valueLength = static_cast<std::size_t>(length) - NLA_HDRLEN;
        if (valueLength > static_cast<std::size_t>(rest)) return false;
        if (!step(Attribute{static_cast<std::uint16_t>(type & NLA_TYPE_MASK),
                            Bytes(attribute + NLA_HDRLEN, valueLength)}))
            return false;
        const std::size_t advance = NLA_ALIGN(std::size_t{length});
        rest -= static_cast<std::ptrdiff_t>(advance);
        at += advance;
    }
    return rest <= -header;
}

// The same walk for a visit(Attribute) that returns nothing, a bool (false: the value is
// malformed), or a Result<void> that stops the walk with its own failure. A list or value
// that breaks the bounds fails with "invalid argument".
template <class Visit> [[nodiscard]] Result<void> forEachAttribute(Bytes bytes, Visit&& visit) {
    using Visited = std::invoke_result_t<Visit&, const Attribute&>;
    if constexpr (std::is_void_v<Visited>) {
        if (walkAttributes(bytes, [&](const Attribute& attribute) {
                visit(attribute);
                return true;
            }))
            return {};
    } else if constexpr (std::is_same_v<Visited, bool>) {
        if (walkAttributes(bytes, visit)) return {};
    } else {
        std::optional<Failure> stopped;
        if (walkAttributes(bytes, [&](const Attribute& attribute) {
                auto visited = visit(attribute);
                if (!visited) stopped = std::move(visited.error());
                return visited.has_value();
            }))
            return {};
        if (stopped) return std::unexpected(std::move(*stopped));
    }
    return malformed();
}
