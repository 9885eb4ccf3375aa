#include "kernel/netlink/attribute_values.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/route.hpp"

#include <cstring>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

//  +------------+-------------+-------------+---------+-----------+
//  | rtm_family | rtm_dst_len | rtm_src_len | rtm_tos | rtm_table |
//  +------------+-------------+-------------+---------+-----------+
//  | rtm_protocol | rtm_scope | rtm_type | rtm_flags (32 bits)     |
//  +--------------+-----------+----------+-------------------------+
//  then attributes: RTA_DST, RTA_GATEWAY, RTA_OIF, RTA_TABLE, RTA_MULTIPATH, ...
bool isMainTableIPv4Route(Bytes payload) {
    auto header = readValue<rtmsg>(payload);
    return header && header->rtm_family == AF_INET && !(header->rtm_flags & RTM_F_CLONED) &&
           header->rtm_table == RT_TABLE_MAIN;
}

Result<RouteRecord> decodeRoute(Bytes payload) {
    auto header = readValue<rtmsg>(payload);
    if (!header) return fail("invalid argument");
    RouteRecord route;
    route.prefixLength = header->rtm_dst_len;
    auto walked = forEachAttribute(
        payload.subspan(NLMSG_ALIGN(sizeof(rtmsg))),
        [&](const Attribute& attribute) -> Result<void> {
            switch (attribute.type) {
            case RTA_DST:
                return store(readIPv4Attribute(attribute.value), route.destination);
            case RTA_GATEWAY:
                return store(readIPv4Attribute(attribute.value), route.gateway);
            case RTA_OIF:
                return store(readU32Attribute(attribute.value), route.outputLinkIndex);
            default:
                return {};
            }
        });
    if (!walked) return std::unexpected(walked.error());
    return route;
}

Result<std::vector<RouteRecord>> mainTableRoutes(const PayloadList& payloads) {
    std::vector<RouteRecord> routes;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // Too short to be tested at all: the dump is malformed, not merely another table's.
        if (payloads[i].size() < sizeof(rtmsg)) return fail("invalid argument");
        if (!isMainTableIPv4Route(payloads[i])) continue;
        auto route = decodeRoute(payloads[i]);
        if (!route) return std::unexpected(route.error());
        routes.push_back(*route);
    }
    return routes;
}
