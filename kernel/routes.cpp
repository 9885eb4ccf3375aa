/*
 * Requests a dump of the IPv4 routes and hands its payloads to mainTableRoutes, all inside
 * guardAllocation, so that memory running out during the exchange or the decoding comes back as a
 * failure.
 */
#include "kernel/routes.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/exchange.hpp"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

Result<std::vector<RouteRecord>> listIPv4Routes() {
    return guardAllocation([]() -> Result<std::vector<RouteRecord>> {
        rtmsg header{};
        header.rtm_family = AF_INET;
        // No expected type: a route dump carries RTM_NEWROUTE messages only.
        auto payloads = executeRequest(
            makeRequest(RTM_GETROUTE, NLM_F_REQUEST | NLM_F_DUMP, header), std::nullopt);
        if (!payloads) return std::unexpected(payloads.error());
        return mainTableRoutes(*payloads);
    });
}
