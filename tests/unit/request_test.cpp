#include "fixture_bytes.hpp"
#include "kernel/netlink/request.hpp"
#include "kernel/queries/address.hpp"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/net_namespace.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <vector>

namespace {

using fixture::bytes;
using fixture::ByteVector;

// The bytes below are written out for a little-endian host, as rtnetlink uses host order.
// The encoded bytes as a vector, to compare with a fixture.
ByteVector encoded(const Request& request, std::uint32_t sequence, bool filtered = true) {
    const EncodedRequest wire = encodeRequest(request, sequence, filtered);
    return ByteVector(wire.bytes().begin(), wire.bytes().end());
}

#define SKIP_UNLESS_LITTLE_ENDIAN()                                                                \
    if constexpr (std::endian::native != std::endian::little)                                      \
    GTEST_SKIP() << "fixtures are little-endian"

TEST(EncodeRequest, LinkDump) {
    SKIP_UNLESS_LITTLE_ENDIAN();
    // A dump of every link with the VF filter, without statistics.
    ifinfomsg header{};
    Request request = makeRequest(RTM_GETLINK, NLM_F_REQUEST | NLM_F_DUMP, header);
    appendAttribute(request, IFLA_EXT_MASK,
                    std::uint32_t{RTEXT_FILTER_VF | RTEXT_FILTER_SKIP_STATS});
    const ByteVector expected = bytes({
        0x28, 0x00, 0x00, 0x00, // nlmsg_len 40
        0x12, 0x00,             // RTM_GETLINK
        0x01, 0x03,             // NLM_F_REQUEST | NLM_F_DUMP
        0x01, 0x00, 0x00, 0x00, // sequence 1
        0x00, 0x00, 0x00, 0x00, // port id 0: the kernel
        0x00, 0x00, 0x00, 0x00, // ifinfomsg: AF_UNSPEC, pad, type
        0x00, 0x00, 0x00, 0x00, // index
        0x00, 0x00, 0x00, 0x00, // flags
        0x00, 0x00, 0x00, 0x00, // change
        0x08, 0x00, 0x1d, 0x00, // nla_len 8, IFLA_EXT_MASK
        0x09, 0x00, 0x00, 0x00, // RTEXT_FILTER_VF | RTEXT_FILTER_SKIP_STATS
    });
    EXPECT_EQ(encoded(request, 1), expected);
}

TEST(EncodeRequest, LinkLookupByIndex) {
    SKIP_UNLESS_LITTLE_ENDIAN();
    ifinfomsg header{};
    header.ifi_index = 7;
    Request request = makeRequest(RTM_GETLINK, NLM_F_REQUEST | NLM_F_ACK, header);
    appendAttribute(request, IFLA_EXT_MASK,
                    std::uint32_t{RTEXT_FILTER_VF | RTEXT_FILTER_SKIP_STATS});
    const ByteVector expected = bytes({
        0x28, 0x00, 0x00, 0x00, 0x12, 0x00, 0x05, 0x00, // len 40, RTM_GETLINK, REQUEST | ACK
        0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, // sequence 0x01020304, port id 0
        0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, // index 7
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //
        0x08, 0x00, 0x1d, 0x00, 0x09, 0x00, 0x00, 0x00, // IFLA_EXT_MASK = VF | SKIP_STATS
    });
    EXPECT_EQ(encoded(request, 0x01020304), expected);
}

TEST(EncodeRequest, AddressAndRouteDumpsWithoutAttributes) {
    SKIP_UNLESS_LITTLE_ENDIAN();
    ifaddrmsg address{};
    address.ifa_family = AF_INET;
    EXPECT_EQ(encoded(makeRequest(RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, address), 2),
              bytes({0x18, 0x00, 0x00, 0x00, 0x16, 0x00, 0x01, 0x03,    // len 24, RTM_GETADDR
                     0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,    // sequence 2
                     0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})); // AF_INET
    rtmsg route{};
    route.rtm_family = AF_INET;
    EXPECT_EQ(encoded(makeRequest(RTM_GETROUTE, NLM_F_REQUEST | NLM_F_DUMP, route), 3),
              bytes({0x1c, 0x00, 0x00, 0x00, 0x1a, 0x00, 0x01, 0x03, // len 28, RTM_GETROUTE
                     0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // sequence 3
                     0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // AF_INET, all else 0
                     0x00, 0x00, 0x00, 0x00}));
}

TEST(EncodeRequest, AddressQueryNamesItsLinkUnlessTheSocketCannotFilter) {
    SKIP_UNLESS_LITTLE_ENDIAN();
    struct Case {
        const char* what;
        std::uint32_t link;
        bool filtered;
        ByteVector body;
    };
    const Case cases[] = {
        {"strict socket", 7, true, bytes({0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00})},
        {"index of four bytes", 0x01020304, true,
         bytes({0x02, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01})},
        {"strict checking refused", 7, false,
         bytes({0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        const ByteVector header = bytes({0x18, 0x00, 0x00, 0x00, 0x16, 0x00, 0x01, 0x03, // len 24
                                         0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        ByteVector expected = header;
        // AF_INET, prefix length, flags and scope 0 (strict checking refuses any other), then
        // ifa_index.
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(encoded(addressRequest(c.link), 2, c.filtered), expected) << c.what;
    }
    // Only the filter is cleared: a request without one goes out the same either way.
    ifinfomsg link{};
    link.ifi_index = 7;
    const Request lookup = makeRequest(RTM_GETLINK, NLM_F_REQUEST | NLM_F_ACK, link);
    EXPECT_EQ(encoded(lookup, 5, false), encoded(lookup, 5, true));
}

TEST(EncodeRequest, ShortFamilyHeaderIsPaddedBeforeAttributes) {
    SKIP_UNLESS_LITTLE_ENDIAN();
    // The namespace id query: a one-byte rtgenmsg padded to 4, then NETNSA_FD.
    rtgenmsg header{};
    Request request = makeRequest(RTM_GETNSID, NLM_F_REQUEST, header);
    appendAttribute(request, NETNSA_FD, std::uint32_t{5});
    EXPECT_EQ(encoded(request, 9),
              bytes({0x1c, 0x00, 0x00, 0x00, 0x5a, 0x00, 0x01, 0x00,    // len 28, RTM_GETNSID
                     0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,    // sequence 9
                     0x00, 0x00, 0x00, 0x00,                            // AF_UNSPEC + padding
                     0x08, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x00})); // NETNSA_FD 5
}

TEST(AppendAttribute, ShortValueIsPaddedButItsLengthIsNot) {
    SKIP_UNLESS_LITTLE_ENDIAN();
    Request request{RTM_GETLINK, NLM_F_REQUEST, {}, 0, std::nullopt};
    appendAttribute(request, 3, std::uint16_t{0xbeef});
    appendAttribute(request, 4, std::uint8_t{0x7f});
    EXPECT_EQ(ByteVector(request.body().begin(), request.body().end()),
              bytes({0x06, 0x00, 0x03, 0x00, 0xef, 0xbe, 0x00, 0x00,    // len 6
                     0x05, 0x00, 0x04, 0x00, 0x7f, 0x00, 0x00, 0x00})); // len 5
}

} // namespace
