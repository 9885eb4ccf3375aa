#include "fixture_bytes.hpp"
#include "kernel/queries/route.hpp"
#include "one_payload.hpp"
#include "record_text.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fixture;

ByteVector ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return bytes({a, b, c, d});
}

RouteHeader mainTable(std::uint8_t dstLength) {
    RouteHeader header;
    header.dstLength = dstLength;
    return header;
}

// `ip route add default via 192.168.1.1 dev eth0` (eth0 is index 2).
ByteVector defaultRoute() {
    return concat({rtm(mainTable(0)), attr(RTA_TABLE, u32(254)),
                   attr(RTA_GATEWAY, ipv4(192, 168, 1, 1)), attr(RTA_OIF, u32(2))});
}

// The kernel's route for `ip addr add 192.168.1.10/24 dev eth0`: scope link, with a
// preferred source.
ByteVector connectedRoute() {
    RouteHeader header = mainTable(24);
    header.protocol = RTPROT_KERNEL;
    header.scope = RT_SCOPE_LINK;
    return concat({rtm(header), attr(RTA_TABLE, u32(254)), attr(RTA_DST, ipv4(192, 168, 1, 0)),
                   attr(RTA_PREFSRC, ipv4(192, 168, 1, 10)), attr(RTA_OIF, u32(2))});
}

// One rtnexthop: rtnh_len, rtnh_flags, rtnh_hops, rtnh_ifindex, then its RTA_GATEWAY.
ByteVector nextHop(std::uint32_t ifindex, const ByteVector& gateway) {
    ByteVector out;
    put16(out, 16);
    put8(out, 0);
    put8(out, 0);
    put32(out, ifindex);
    return concat({out, attr(RTA_GATEWAY, gateway)});
}

// `ip route add 10.1.0.0/16 nexthop via 10.0.0.1 dev eth1 nexthop via 10.0.1.1 dev eth2`.
ByteVector multipathRoute() {
    return concat({rtm(mainTable(16)), attr(RTA_TABLE, u32(254)), attr(RTA_DST, ipv4(10, 1, 0, 0)),
                   attr(RTA_MULTIPATH,
                        concat({nextHop(3, ipv4(10, 0, 0, 1)), nextHop(4, ipv4(10, 0, 1, 1))}))});
}

// `ip route add 10.5.0.0/16 via inet6 fe80::1 dev eth0`: the next hop is in RTA_VIA
// (a 16-bit family, then the address).
ByteVector viaInet6Route() {
    ByteVector via;
    put16(via, 10); // AF_INET6
    const ByteVector fe80 = bytes({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    via.insert(via.end(), fe80.begin(), fe80.end());
    return concat({rtm(mainTable(16)), attr(RTA_TABLE, u32(254)), attr(RTA_DST, ipv4(10, 5, 0, 0)),
                   attr(RTA_VIA, via), attr(RTA_OIF, u32(2))});
}

// `ip route add blackhole 10.9.0.0/16`.
ByteVector blackholeRoute() {
    RouteHeader header = mainTable(16);
    header.type = RTN_BLACKHOLE;
    return concat({rtm(header), attr(RTA_TABLE, u32(254)), attr(RTA_DST, ipv4(10, 9, 0, 0))});
}

// A main-table route of some other kind, with RTA_TABLE claiming whatever the case says.
ByteVector routeIn(std::uint8_t table, std::uint32_t tableAttribute,
                   std::uint8_t family = 2 /* AF_INET */, std::uint32_t flags = 0) {
    RouteHeader header = mainTable(16);
    header.table = table;
    header.family = family;
    header.flags = flags;
    return concat({rtm(header), attr(RTA_TABLE, u32(tableAttribute)),
                   attr(RTA_DST, ipv4(10, 7, 0, 0)), attr(RTA_OIF, u32(2))});
}

// Which routes the list keeps; a payload too short for an rtmsg fails it (the malformed
// cases below).
TEST(MainTableRoutes, KeepsMainTableIPv4RoutesOnly) {
    const std::pair<const char*, std::pair<ByteVector, bool>> cases[] = {
        {"ip route add default via 192.168.1.1 dev eth0", {defaultRoute(), true}},
        {"connected route of 192.168.1.10/24", {connectedRoute(), true}},
        {"rtm_table 254 whatever RTA_TABLE says", {routeIn(254, 100), true}},
        // An exception `ip route show cache` lists after a path MTU update.
        {"cloned main-table route", {routeIn(254, 254, 2, RTM_F_CLONED), false}},
        {"ip route add 10.7.0.0/16 dev eth0 table 1000", {routeIn(252, 1000), false}},
        {"ip route add 10.7.0.0/16 dev eth0 table 100", {routeIn(100, 100), false}},
        {"local table", {routeIn(255, 255), false}},
        {"default table", {routeIn(253, 253), false}},
        // RTA_TABLE plays no part: these claim the main table in the attribute only.
        {"rtm_table 252, RTA_TABLE 254", {routeIn(252, 254), false}},
        {"rtm_table 253, RTA_TABLE 254", {routeIn(253, 254), false}},
        {"rtm_table 255, RTA_TABLE 254", {routeIn(255, 254), false}},
        {"rtm_table 100, RTA_TABLE 254", {routeIn(100, 254), false}},
        {"AF_INET6 route of the main table", {routeIn(254, 254, 10), false}},
    };
    for (const auto& [what, c] : cases) {
        auto routes = mainTableRoutes(onePayload(c.first));
        ASSERT_TRUE(routes) << what << ": " << routes.error().text;
        EXPECT_EQ(routes->size(), c.second ? 1u : 0u) << what;
    }
}

struct DecodeCase {
    const char* what;
    ByteVector payload;
    std::string destination;
    std::optional<std::string> gateway;
    std::uint32_t outputLinkIndex;
};

TEST(MainTableRoutes, FieldsOfAKeptRoute) {
    const DecodeCase cases[] = {
        {"default route: no RTA_DST", defaultRoute(), "0.0.0.0/0", "192.168.1.1", 2},
        {"connected route", connectedRoute(), "192.168.1.0/24", std::nullopt, 2},
        {"multipath: next hops only inside RTA_MULTIPATH", multipathRoute(), "10.1.0.0/16",
         std::nullopt, 0},
        {"IPv6 next hop in RTA_VIA", viaInet6Route(), "10.5.0.0/16", std::nullopt, 2},
        {"blackhole", blackholeRoute(), "10.9.0.0/16", std::nullopt, 0},
        // The kernel omits RTA_DST only for length 0; a missing one reads 0.0.0.0 anyway.
        {"missing RTA_DST with rtm_dst_len 8", concat({rtm(mainTable(8)), attr(RTA_OIF, u32(3))}),
         "0.0.0.0/8", std::nullopt, 3},
        // `ip route add 10.1.1.1 via 10.0.0.1 dev eth1`.
        {"host route",
         concat({rtm(mainTable(32)), attr(RTA_DST, ipv4(10, 1, 1, 1)),
                 attr(RTA_GATEWAY, ipv4(10, 0, 0, 1)), attr(RTA_OIF, u32(3))}),
         "10.1.1.1/32", "10.0.0.1", 3},
        // Destination kept as sent, not masked by its length.
        {"unmasked destination", concat({rtm(mainTable(8)), attr(RTA_DST, ipv4(10, 1, 2, 3))}),
         "10.1.2.3/8", std::nullopt, 0},
        // A number is read from the front of a longer value, as the kernel's readers do.
        {"RTA_OIF of eight bytes",
         concat({rtm(mainTable(0)), attr(RTA_OIF, bytes({6, 0, 0, 0, 1, 2, 3, 4}))}), "0.0.0.0/0",
         std::nullopt, 6},
        {"unknown attribute skipped",
         concat({rtm(mainTable(0)), attr(999, bytes({1})), attr(RTA_OIF, u32(5))}), "0.0.0.0/0",
         std::nullopt, 5},
    };
    for (const auto& c : cases) {
        auto route = onlyRecord(mainTableRoutes(onePayload(c.payload)));
        ASSERT_TRUE(route) << c.what << ": " << route.error().text;
        EXPECT_EQ(prefixText(route->destination, route->prefixLength), c.destination) << c.what;
        std::optional<std::string> gateway;
        if (route->gateway) gateway = dottedDecimal(*route->gateway);
        EXPECT_EQ(gateway, c.gateway) << c.what;
        EXPECT_EQ(route->outputLinkIndex, c.outputLinkIndex) << c.what;
    }
}

TEST(MainTableRoutes, MalformedPayloadsAreInvalidArgument) {
    const ByteVector good = connectedRoute();
    const std::size_t firstAttribute = 12;
    const std::pair<const char*, ByteVector> cases[] = {
        {"empty payload", {}},
        {"payload shorter than rtmsg", firstBytes(good, 11)},
        // The walk's bounds are tabled in attributes_test.cpp; this one shows that the
        // attributes after the header go through it.
        {"attribute length past the end",
         with16At(good, firstAttribute, static_cast<std::uint16_t>(good.size()))},
        {"RTA_DST of three bytes", concat({rtm(mainTable(8)), attr(RTA_DST, bytes({10, 0, 0}))})},
        {"RTA_GATEWAY of sixteen bytes",
         concat({rtm(mainTable(0)), attr(RTA_GATEWAY, ByteVector(16))})},
        {"RTA_OIF of two bytes", concat({rtm(mainTable(0)), attr(RTA_OIF, bytes({2, 0}))})},
        // Attributes that feed no field are still walked.
        {"RTA_PRIORITY length past the end",
         with16At(concat({rtm(mainTable(0)), attr(RTA_PRIORITY, u32(100))}), 12, 12)},
    };
    for (const auto& [what, payload] : cases) {
        auto routes = mainTableRoutes(onePayload(payload));
        ASSERT_FALSE(routes) << what;
        EXPECT_EQ(routes.error().text, "invalid argument") << what;
    }
}

TEST(MainTableRoutes, KeepsMainTableIPv4RoutesInKernelOrder) {
    const PayloadList dump = payloadsOf({
        routeIn(255, 255), // local table comes first in a dump
        defaultRoute(),
        routeIn(100, 254),
        connectedRoute(),
        routeIn(254, 254, 2, RTM_F_CLONED),
        routeIn(254, 254, 10),
        multipathRoute(),
        routeIn(252, 1000),
    });
    auto routes = mainTableRoutes(dump);
    ASSERT_TRUE(routes) << routes.error().text;
    std::vector<std::string> destinations;
    for (const RouteRecord& route : *routes)
        destinations.push_back(prefixText(route.destination, route.prefixLength));
    EXPECT_EQ(destinations,
              (std::vector<std::string>{"0.0.0.0/0", "192.168.1.0/24", "10.1.0.0/16"}));
}

// A broken payload fails the whole list where the list would have read it; a route of
// another table is dropped unread, broken or not.
TEST(MainTableRoutes, MalformedPayloadFailsTheListOnlyWhereItIsRead) {
    const struct {
        const char* what;
        std::vector<ByteVector> dump;
        std::size_t routes; // kept, when the list stands; 0 for a failure
        bool fails;
    } cases[] = {
        {"a main-table route cut short",
         {defaultRoute(), truncated(connectedRoute(), 2), multipathRoute()},
         0,
         true},
        {"a payload too short for its header",
         {defaultRoute(), firstBytes(defaultRoute(), 11)},
         0,
         true},
        {"a broken route of table 100",
         {defaultRoute(), truncated(routeIn(100, 100), 2)},
         1,
         false},
    };
    for (const auto& c : cases) {
        auto routes = mainTableRoutes(payloadsOf(c.dump));
        if (c.fails) {
            ASSERT_FALSE(routes) << c.what;
            EXPECT_EQ(routes.error().text, "invalid argument") << c.what;
            continue;
        }
        ASSERT_TRUE(routes) << c.what << ": " << routes.error().text;
        ASSERT_EQ(routes->size(), c.routes) << c.what;
        EXPECT_EQ((*routes)[0].gateway, (IPv4Address{192, 168, 1, 1})) << c.what;
    }
}

} // namespace
