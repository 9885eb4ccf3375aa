#include "kernel/queries/route.hpp"

#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"

#include <cstring>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

//  +------------+-------------+-------------+---------+-----------+
//  | rtm_family | rtm_dst_len | rtm_src_len | rtm_tos | rtm_table |
//  +------------+-------------+-------------+---------+-----------+
//  | rtm_protocol | rtm_scope | rtm_type | rtm_flags (32 bits)     |
//  +--------------+-----------+----------+-------------------------+
//  then attributes: RTA_DST, RTA_GATEWAY, RTA_OIF, RTA_TABLE, RTA_MULTIPATH, ...

namespace {

bool isMainTableIPv4(const rtmsg& header) {
    return header.rtm_family == AF_INET && !(header.rtm_flags & RTM_F_CLONED) &&
           header.rtm_table == RT_TABLE_MAIN;
}

// The attributes a route record is read from.
constexpr AttributeRule routeRules[] = {
    rule::ipv4(RTA_DST),
    rule::ipv4(RTA_GATEWAY),
    rule::number<std::uint32_t>(RTA_OIF),
};

// Decodes the attributes after a route's header into `route`; false when one is malformed,
// which for a route has one text, "invalid argument".
bool decodeRouteInto(const rtmsg& header, Bytes list, RouteRecord& route) {
    route.prefixLength = header.rtm_dst_len;
    const auto attributes = parseAttributes<routeRules>(list);
    if (!attributes) return false;
    if (const auto destination = attributes->ipv4(RTA_DST)) route.destination = *destination;
    route.gateway = attributes->ipv4(RTA_GATEWAY);
    if (const auto index = attributes->number<std::uint32_t>(RTA_OIF))
        route.outputLinkIndex = *index;
    return true;
}

} // namespace

// Each route's header is read once; a kept route is decoded in place and copied into the list.
Result<std::vector<RouteRecord>> mainTableRoutes(const PayloadList& payloads) {
    std::vector<RouteRecord> routes;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        const Bytes payload = payloads[i];
        // Too short to be tested at all: the dump is malformed, not merely another table's.
        rtmsg header{};
        if (payload.size() < sizeof header) return malformed();
        std::memcpy(&header, payload.data(), sizeof header);
        if (!isMainTableIPv4(header)) continue;
        RouteRecord route;
        if (!decodeRouteInto(header, payload.subspan(NLMSG_ALIGN(sizeof(rtmsg))), route))
            return malformed();
        routes.push_back(route);
    }
    return routes;
}

Result<std::vector<RouteRecord>> listIPv4Routes() {
    rtmsg header{};
    header.rtm_family = AF_INET;
    // No expected type: a route dump carries RTM_NEWROUTE messages only.
    return askKernel(makeRequest(RTM_GETROUTE, NLM_F_REQUEST | NLM_F_DUMP, header), std::nullopt,
                     mainTableRoutes);
}
