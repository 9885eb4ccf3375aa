/*
 * Pins down, character for character, the line that appendRouteLine writes for a route:
 * indentation, destination with prefix length, gateway, device and a newline. Each case builds its
 * record with route(), and lineText turns the append call into a string to compare. The device
 * name is passed beside the record, so routes and names can be paired freely.
 */
#include "line_text.hpp"
#include "report/route_lines.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Leaves the record's other fields at their defaults, the output link index among them, since the
// device arrives by name.
RouteRecord route(IPv4Address destination, std::uint8_t prefixLength,
                  std::optional<IPv4Address> gateway) {
    RouteRecord record;
    record.destination = destination;
    record.prefixLength = prefixLength;
    record.gateway = gateway;
    return record;
}

TEST(RouteLine, DestinationGatewayDevice) {
    const struct {
        const char* what;
        int indentation;
        RouteRecord route;
        // No value and an empty name differ: std::nullopt drops the word "dev" as well, so a route
        // without a gateway ends in two spaces, while "" still prints "dev " before the newline.
        std::optional<std::string_view> device;
        std::string expected;
    } cases[] = {
        {"a default route", 2, route({0, 0, 0, 0}, 0, IPv4Address{192, 168, 1, 1}), "eth0",
         "  0.0.0.0/0 via 192.168.1.1 dev eth0\n"},
        // A missing gateway leaves its space: two spaces before "dev".
        {"a connected route", 2, route({10, 200, 1, 0}, 24, std::nullopt), "veth0",
         "  10.200.1.0/24  dev veth0\n"},
        {"in a peer's namespace", 5, route({10, 200, 1, 0}, 24, std::nullopt), "veth1",
         "     10.200.1.0/24  dev veth1\n"},
        // A device that could not be had leaves its space too.
        {"no device", 2, route({10, 0, 0, 0}, 8, IPv4Address{10, 0, 0, 1}), std::nullopt,
         "  10.0.0.0/8 via 10.0.0.1 \n"},
        {"neither", 2, route({10, 0, 0, 0}, 8, std::nullopt), std::nullopt, "  10.0.0.0/8  \n"},
        {"a host route", 2, route({172, 16, 0, 1}, 32, std::nullopt), "rt0",
         "  172.16.0.1/32  dev rt0\n"},
        {"an escaped device name", 2, route({10, 0, 0, 0}, 8, std::nullopt), "a\tb",
         "  10.0.0.0/8  dev a\\x09b\n"},
        {"an empty device name", 2, route({10, 0, 0, 0}, 8, std::nullopt), "",
         "  10.0.0.0/8  dev \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineText(appendRouteLine, c.indentation, c.route, c.device), c.expected)
            << c.what;
}

// Every field at its longest: the longest addresses, a device name of nothing but escapes.
TEST(RouteLine, TheLongestLine) {
    const auto [device, printed] = longestEscapedName(0x1b);
    // Each address takes 15 characters and the prefix length two digits, the most that IPv4
    // allows.
    const RouteRecord longest = route({255, 255, 255, 255}, 32, IPv4Address{255, 255, 255, 255});
    EXPECT_EQ(lineText(appendRouteLine, 8, longest, std::optional<std::string_view>(device)),
              "        255.255.255.255/32 via 255.255.255.255 dev " + printed + "\n");
}

} // namespace
