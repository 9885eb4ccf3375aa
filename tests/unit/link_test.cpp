#include "fixture_bytes.hpp"
#include "kernel/queries/link.hpp"
#include "one_payload.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fixture;

// 0x1 up + 0x2 broadcast + 0x40 running + 0x1000 multicast + 0x10000 lower-up.
constexpr std::uint32_t upBroadcastRunningMulticastLowerUp = 0x11043;
// 0x1 up + 0x8 loopback + 0x40 running + 0x10000 lower-up.
constexpr std::uint32_t upLoopbackRunningLowerUp = 0x10049;

// The host end of `ip link add veth0 type veth peer name veth1 netns blue` after
// `ip link set veth0 up`: index 7, its peer is index 2 in the namespace the host knows as
// id 0. Kept as separate attributes so that broken variants can find their offsets.
struct VethFixture {
    ByteVector header = ifinfo(7, upBroadcastRunningMulticastLowerUp);
    ByteVector name = attr(IFLA_IFNAME, cString("veth0"));
    ByteVector txqlen = attr(IFLA_TXQLEN, u32(1000)); // not read: skipped
    ByteVector mtu = attr(IFLA_MTU, u32(1500));
    ByteVector link = attr(IFLA_LINK, u32(2));
    ByteVector linkInfo =
        nested(IFLA_LINKINFO, {attr(IFLA_INFO_KIND, cString("veth")), nested(IFLA_INFO_DATA, {})});
    ByteVector address = attr(IFLA_ADDRESS, bytes({0x9a, 0x3c, 0x11, 0x20, 0x5e, 0x01}));
    ByteVector broadcast = attr(IFLA_BROADCAST, bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    ByteVector netnsid = attr(IFLA_LINK_NETNSID, u32(0));

    // Both offset functions below depend on this order: moving or adding an attribute here means
    // changing them too, or the broken variants would overwrite the wrong field.
    ByteVector payload() const {
        return concat({header, name, txqlen, mtu, link, linkInfo, address, broadcast, netnsid});
    }
    // Where IFLA_LINKINFO starts: 16 bytes of header, 12 for the name (4 + 6, padded), then 8 each
    // for txqlen, mtu and link, which makes 52.
    std::size_t linkInfoOffset() const {
        return header.size() + name.size() + txqlen.size() + mtu.size() + link.size();
    }
    // Counted back from the end, so it holds only while netnsid is the last attribute: 104 - 8 =
    // 96.
    std::size_t netnsidOffset() const { return payload().size() - netnsid.size(); }
};

// `lo` in a fresh namespace after `ip link set lo up`: all-zero address, no IFLA_LINKINFO,
// no IFLA_LINK.
ByteVector loopbackPayload() {
    return concat({ifinfo(1, upLoopbackRunningLowerUp, 772), attr(IFLA_IFNAME, cString("lo")),
                   attr(IFLA_TXQLEN, u32(1000)), attr(IFLA_MTU, u32(65536)),
                   attr(IFLA_ADDRESS, bytes({0, 0, 0, 0, 0, 0})),
                   attr(IFLA_BROADCAST, bytes({0, 0, 0, 0, 0, 0}))});
}

// Gives a braced list the type of the record's field. The call's parentheses also keep its commas
// from splitting the arguments of EXPECT_EQ, which bare braces would not.
std::vector<std::uint8_t> octets(std::initializer_list<std::uint8_t> values) {
    return values;
}

TEST(DecodeLinks, VethHostEndCarriesEveryField) {
    auto link = onlyRecord(decodeLinks(onePayload(VethFixture{}.payload())));
    ASSERT_TRUE(link) << link.error().text;
    EXPECT_EQ(link->name, "veth0");
    EXPECT_EQ(link->index, 7);
    EXPECT_EQ(link->flags, upBroadcastRunningMulticastLowerUp);
    EXPECT_EQ(link->mtu, 1500u);
    EXPECT_EQ(link->hardwareAddress, octets({0x9a, 0x3c, 0x11, 0x20, 0x5e, 0x01}));
    EXPECT_EQ(link->kind, std::optional<std::string>("veth"));
    EXPECT_EQ(link->parentIndex, 2u);
    EXPECT_EQ(link->parentNamespaceId, std::optional<std::int32_t>(0));
}

TEST(DecodeLinks, LoopbackHasNoHardwareAddressKindOrParent) {
    auto link = onlyRecord(decodeLinks(onePayload(loopbackPayload())));
    ASSERT_TRUE(link) << link.error().text;
    EXPECT_EQ(link->name, "lo");
    EXPECT_EQ(link->index, 1);
    EXPECT_EQ(link->flags, upLoopbackRunningLowerUp);
    EXPECT_EQ(link->mtu, 65536u);
    EXPECT_TRUE(link->hardwareAddress.empty());
    EXPECT_EQ(link->kind, std::nullopt);
    EXPECT_EQ(link->parentIndex, 0u);
    EXPECT_EQ(link->parentNamespaceId, std::nullopt);
}

// What a record must hold when only some attributes are sent. An absent parent index is 0, but an
// absent namespace id needs an optional, because 0 is a valid id.
struct DefaultCase {
    const char* what;
    ByteVector attributes; // after an ifinfomsg of index 4, flags 0
    std::string name;
    std::uint32_t mtu;
    std::vector<std::uint8_t> hardwareAddress;
    std::optional<std::string> kind;
    std::uint32_t parentIndex;
    std::optional<std::int32_t> parentNamespaceId;
};

TEST(DecodeLinks, AbsentAttributesLeaveTheDefaults) {
    const DefaultCase cases[] = {
        {"no attributes at all", {}, "", 0, {}, std::nullopt, 0, std::nullopt},
        {"no IFLA_MTU",
         attr(IFLA_IFNAME, cString("eth1")),
         "eth1",
         0,
         {},
         std::nullopt,
         0,
         std::nullopt},
        {"empty IFLA_ADDRESS", attr(IFLA_ADDRESS, {}), "", 0, {}, std::nullopt, 0, std::nullopt},
        {"eight-byte address kept whole",
         attr(IFLA_ADDRESS, bytes({0, 0, 0, 0, 0, 0, 0, 1})),
         "",
         0,
         {0, 0, 0, 0, 0, 0, 0, 1},
         std::nullopt,
         0,
         std::nullopt},
        {"32-byte address, the longest a device has, kept whole",
         attr(IFLA_ADDRESS, ByteVector(32, std::byte{0xab})), "", 0,
         std::vector<std::uint8_t>(32, 0xab), std::nullopt, 0, std::nullopt},
        // `ip tuntap add dev tun0 mode tun`: a kind, no hardware address at all.
        {"tun device",
         concat({attr(IFLA_IFNAME, cString("tun0")), attr(IFLA_MTU, u32(1500)),
                 nested(IFLA_LINKINFO, {attr(IFLA_INFO_KIND, cString("tun"))})}),
         "tun0",
         1500,
         {},
         "tun",
         0,
         std::nullopt},
        {"IFLA_LINKINFO without IFLA_INFO_KIND",
         nested(IFLA_LINKINFO, {nested(IFLA_INFO_DATA, {attr(1, u32(5))})}),
         "",
         0,
         {},
         std::nullopt,
         0,
         std::nullopt},
        {"empty IFLA_LINKINFO",
         nested(IFLA_LINKINFO, {}),
         "",
         0,
         {},
         std::nullopt,
         0,
         std::nullopt},
        // `ip link add link eth0 name eth0.5 type vlan id 5`: parent in the same namespace.
        {"IFLA_LINK without IFLA_LINK_NETNSID",
         attr(IFLA_LINK, u32(2)),
         "",
         0,
         {},
         std::nullopt,
         2,
         std::nullopt},
        {"IFLA_LINK_NETNSID of another id",
         attr(IFLA_LINK_NETNSID, u32(3)),
         "",
         0,
         {},
         std::nullopt,
         0,
         3},
        // A number is read from the front of a longer value, as the kernel's readers do.
        {"IFLA_MTU of eight bytes",
         attr(IFLA_MTU, bytes({0xdc, 0x05, 0, 0, 1, 2, 3, 4})),
         "",
         1500,
         {},
         std::nullopt,
         0,
         std::nullopt},
        {"IFLA_LINK_NETNSID of -1 read as signed",
         attr(IFLA_LINK_NETNSID, u32(0xffffffff)),
         "",
         0,
         {},
         std::nullopt,
         0,
         -1},
        {"unknown attribute type skipped",
         attr(999, bytes({1, 2, 3})),
         "",
         0,
         {},
         std::nullopt,
         0,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const ByteVector payload = concat({ifinfo(4, 0), c.attributes});
        auto link = onlyRecord(decodeLinks(onePayload(payload)));
        ASSERT_TRUE(link) << c.what << ": " << link.error().text;
        EXPECT_EQ(link->index, 4) << c.what;
        EXPECT_EQ(link->flags, 0u) << c.what;
        EXPECT_EQ(link->name, c.name) << c.what;
        EXPECT_EQ(link->mtu, c.mtu) << c.what;
        EXPECT_EQ(link->hardwareAddress, c.hardwareAddress) << c.what;
        EXPECT_EQ(link->kind, c.kind) << c.what;
        EXPECT_EQ(link->parentIndex, c.parentIndex) << c.what;
        EXPECT_EQ(link->parentNamespaceId, c.parentNamespaceId) << c.what;
        // A route's device lookup reads the same message, less what no route line shows.
        auto device = decodeLinkLookup(onePayload(payload));
        ASSERT_TRUE(device) << "lookup: " << c.what << ": " << device.error().text;
        EXPECT_EQ(device->index, 4) << "lookup: " << c.what;
        EXPECT_EQ(device->name, c.name) << "lookup: " << c.what;
        EXPECT_EQ(device->mtu, c.mtu) << "lookup: " << c.what;
        EXPECT_TRUE(device->hardwareAddress.empty()) << "lookup: " << c.what;
        EXPECT_EQ(device->kind, std::nullopt) << "lookup: " << c.what;
        EXPECT_EQ(device->parentIndex, c.parentIndex) << "lookup: " << c.what;
        EXPECT_EQ(device->parentNamespaceId, c.parentNamespaceId) << "lookup: " << c.what;
    }
}

TEST(DecodeLinks, NestedFlagBitIsMaskedOff) {
    // Older kernels nest IFLA_LINKINFO without NLA_F_NESTED; newer ones set it.
    const ByteVector kind = attr(IFLA_INFO_KIND, cString("veth"));
    for (const std::uint16_t type :
         {std::uint16_t{IFLA_LINKINFO}, std::uint16_t{IFLA_LINKINFO | 0x8000}}) {
        auto link = onlyRecord(decodeLinks(onePayload(concat({ifinfo(4, 0), attr(type, kind)}))));
        ASSERT_TRUE(link) << type << ": " << link.error().text;
        EXPECT_EQ(link->kind, std::optional<std::string>("veth")) << type;
    }
}

// The record holds at most MAX_ADDR_LEN bytes: more are refused and leave what it held.
TEST(HardwareAddress, HoldsUpToThirtyTwoBytes) {
    HardwareAddress address;
    const std::vector<std::uint8_t> longest(32, 0xab);
    ASSERT_TRUE(address.assign(longest));
    EXPECT_EQ(address, longest);
    EXPECT_FALSE(address.assign(std::vector<std::uint8_t>(33, 0xcd)));
    EXPECT_EQ(address, longest);
}

TEST(DecodeLinks, MalformedPayloadsAreInvalidArgument) {
    const VethFixture veth;
    const ByteVector good = veth.payload();
    const std::size_t linkInfo = veth.linkInfoOffset();
    const std::size_t kind = linkInfo + 4; // IFLA_INFO_KIND, first inside IFLA_LINKINFO
    const std::size_t last = veth.netnsidOffset();
    const std::uint16_t linkInfoLength = static_cast<std::uint16_t>(veth.linkInfo.size());

    const std::pair<const char*, ByteVector> cases[] = {
        {"empty payload", {}},
        {"payload shorter than ifinfomsg", firstBytes(good, 15)},
        // The walk's bounds are tabled in attributes_test.cpp; this one shows that the
        // attributes after the header go through it.
        {"last attribute length past the end", with16At(good, last, 12)},
        {"IFLA_INFO_KIND length 2", with16At(good, kind, 2)},
        // Still inside the payload, but past the end of the IFLA_LINKINFO that holds it.
        {"IFLA_INFO_KIND past the end of IFLA_LINKINFO",
         with16At(good, kind, static_cast<std::uint16_t>(linkInfoLength))},
        {"IFLA_LINKINFO with a stray byte after its last child",
         concat({ifinfo(4, 0),
                 attr(IFLA_LINKINFO | 0x8000,
                      withTrailing(attr(IFLA_INFO_KIND, cString("veth")), bytes({0})))})},
        {"IFLA_MTU of two bytes", concat({ifinfo(4, 0), attr(IFLA_MTU, bytes({0xdc, 0x05}))})},
        {"IFLA_LINK of two bytes", concat({ifinfo(4, 0), attr(IFLA_LINK, bytes({2, 0}))})},
        {"IFLA_LINK_NETNSID of one byte",
         concat({ifinfo(4, 0), attr(IFLA_LINK_NETNSID, bytes({0}))})},
        // A device's address is at most 32 bytes (MAX_ADDR_LEN).
        {"IFLA_ADDRESS of 33 bytes",
         concat({ifinfo(4, 0), attr(IFLA_ADDRESS, ByteVector(33, std::byte{0xab}))})},
        {"IFLA_ADDRESS of 33 zero bytes",
         concat({ifinfo(4, 0), attr(IFLA_ADDRESS, ByteVector(33, std::byte{0}))})},
    };
    for (const auto& [what, payload] : cases) {
        auto links = decodeLinks(onePayload(payload));
        ASSERT_FALSE(links) << what;
        EXPECT_EQ(links.error().text, "invalid argument") << what;
        // A route's device lookup keeps less of the message, but checks all of it.
        auto device = decodeLinkLookup(onePayload(payload));
        ASSERT_FALSE(device) << "lookup: " << what;
        EXPECT_EQ(device.error().text, "invalid argument") << "lookup: " << what;
    }
}

// The bad payload stands between two good ones, so a decoder that skipped it, or returned what it
// had read so far, would fail here.
TEST(DecodeLinks, OneBadPayloadFailsTheWholeDump) {
    PayloadList payloads;
    payloads.append(view(loopbackPayload()));
    // The missing byte comes off IFLA_LINK_NETNSID, which still claims 8 bytes with 7 left.
    payloads.append(view(truncated(VethFixture{}.payload(), 1)));
    payloads.append(view(loopbackPayload()));
    auto links = decodeLinks(payloads);
    ASSERT_FALSE(links);
    EXPECT_EQ(links.error().text, "invalid argument");
}

TEST(DecodeLinks, KeepsTheKernelsOrder) {
    PayloadList payloads;
    payloads.append(view(loopbackPayload()));
    payloads.append(view(VethFixture{}.payload()));
    auto links = decodeLinks(payloads);
    ASSERT_TRUE(links) << links.error().text;
    // Has to stop the test on a mismatch, as the lines below index both elements.
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links)[0].name, "lo");
    EXPECT_EQ((*links)[1].name, "veth0");
}

// A lookup by index is answered by one RTM_NEWLINK and its acknowledgement; any other count
// of payloads is no answer to it.
TEST(DecodeLinkLookup, ExactlyOnePayload) {
    const ByteVector veth = VethFixture{}.payload();
    const struct {
        const char* what;
        int payloads;
        const char* name; // nullptr: invalid argument
    } cases[] = {
        {"none", 0, nullptr},
        {"one", 1, "veth0"},
        {"two", 2, nullptr},
    };
    // The payloads of a row are identical and well formed, so in the row with two it is the count
    // alone that makes the lookup fail.
    for (const auto& c : cases) {
        PayloadList payloads;
        for (int i = 0; i < c.payloads; ++i)
            payloads.append(view(veth));
        auto link = decodeLinkLookup(payloads);
        if (c.name == nullptr) {
            ASSERT_FALSE(link) << c.what;
            EXPECT_EQ(link.error().text, "invalid argument") << c.what;
        } else {
            ASSERT_TRUE(link) << c.what << ": " << link.error().text;
            EXPECT_EQ(link->name, c.name) << c.what;
            EXPECT_EQ(link->index, 7) << c.what;
            // What no route line shows is not kept.
            EXPECT_TRUE(link->hardwareAddress.empty()) << c.what;
            EXPECT_FALSE(link->kind) << c.what;
        }
    }
}

} // namespace
