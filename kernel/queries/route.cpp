/*
 * Turns a kernel route dump into the IPv4 routes of the main table. Each payload is tested on its
 * fixed header first, and only one that passes has its attributes decoded, so a bad attribute in a
 * dropped route does not fail the list. A payload that is too short, or a wanted one that does not
 * decode, does.
 */
#include "kernel/queries/route.hpp"

#include "kernel/netlink/attribute_values.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"
#include "kernel/queries/record_list.hpp"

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
    // A table id above 255 does not fit the 8-bit field; the kernel writes RT_TABLE_COMPAT there
    // instead, so such a route is dropped as well.
    return header && header->rtm_family == AF_INET && !(header->rtm_flags & RTM_F_CLONED) &&
           header->rtm_table == RT_TABLE_MAIN;
}

Result<RouteRecord> decodeRoute(Bytes payload) {
    auto header = readValue<rtmsg>(payload);
    // Comes before the subspan below, which needs the header's 12 bytes to be there.
    if (!header) return malformed();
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
                // Other attributes are skipped without error.
                return {};
            }
        });
    if (!walked) return std::unexpected(walked.error());
    return route;
}

Result<std::vector<RouteRecord>> mainTableRoutes(const PayloadList& payloads) {
    return decodeRecordList(payloads, [](Bytes payload) -> Result<std::optional<RouteRecord>> {
        // Too short to be tested at all: the dump is malformed, not merely another table's.
        if (payload.size() < sizeof(rtmsg)) return malformed();
        // An empty optional inside a successful result drops this payload and lets the loop go on;
        // an error would end it.
        if (!isMainTableIPv4Route(payload)) return std::nullopt;
        auto route = decodeRoute(payload);
        if (!route) return std::unexpected(std::move(route.error()));
        return *route;
    });
}

Result<std::vector<RouteRecord>> listIPv4Routes() {
    rtmsg header{};
    header.rtm_family = AF_INET;
    // No expected type: a route dump carries RTM_NEWROUTE messages only.
    return askKernel(makeRequest(RTM_GETROUTE, NLM_F_REQUEST | NLM_F_DUMP, header), std::nullopt,
                     mainTableRoutes);
}
