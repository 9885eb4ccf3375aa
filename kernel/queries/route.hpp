#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/ipv4_address.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// One IPv4 route of the main table.
struct RouteRecord {
    IPv4Address destination{};          // RTA_DST; 0.0.0.0 when absent
    std::uint8_t prefixLength = 0;      // rtm_dst_len
    std::optional<IPv4Address> gateway; // RTA_GATEWAY
    std::uint32_t outputLinkIndex = 0;  // RTA_OIF; 0 when absent
};

// The main-table IPv4 routes of a dump in the order received; all or nothing. A route belongs
// in the list when it is AF_INET, not cloned and of the main table by the 8-bit rtm_table
// (RTA_TABLE plays no part); only those are decoded: the 12-byte rtmsg, then its attributes.
// A payload too short for an rtmsg fails the list whatever its table.
[[nodiscard]] Result<std::vector<RouteRecord>> mainTableRoutes(const PayloadList& payloads);

// The IPv4 routes of the main table of the calling thread's current namespace, in the
// kernel's order. The kernel dumps every table; the others are dropped here.
[[nodiscard]] Result<std::vector<RouteRecord>> listIPv4Routes();
