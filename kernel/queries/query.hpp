#pragma once

#include "kernel/allocation_guard.hpp"
#include "kernel/failure.hpp"
#include "kernel/netlink/exchange.hpp"
#include "kernel/netlink/payload_list.hpp"
#include "kernel/netlink/request.hpp"

#include <cstdint>
#include <optional>
#include <utility>

// The steps every query shares: one exchange of `request`, then `decode` over the payloads it
// gave, with a failed allocation anywhere in either turned into the query's own failure.
template <class Decode>
[[nodiscard]] auto askKernel(const Request& request, std::optional<std::uint16_t> expectedType,
                             Decode decode)
    -> decltype(decode(std::declval<const PayloadList&>())) {
    using Answer = decltype(decode(std::declval<const PayloadList&>()));
    return guardAllocation([&]() -> Answer {
        auto payloads = executeRequest(request, expectedType);
        if (!payloads) return std::unexpected(payloads.error());
        return decode(*payloads);
    });
}
