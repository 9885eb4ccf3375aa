#include "fixture_bytes.hpp"
#include "kernel/queries/address.hpp"
#include "kernel/queries/address_answer.hpp"
#include "one_payload.hpp"
#include "record_text.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace fixture;

ByteVector ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return bytes({a, b, c, d});
}

// An RTM_NEWADDR payload of AF_INET in the kernel's attribute order: IFA_ADDRESS,
// IFA_LOCAL, IFA_BROADCAST, IFA_LABEL, IFA_FLAGS, IFA_CACHEINFO.
ByteVector inetAddress(std::uint32_t index, std::uint8_t prefixLength, const ByteVector& address,
                       const ByteVector& local, const char* label) {
    ByteVector cacheInfo(16, std::byte{0xff});
    return concat({ifaddr(AF_INET, prefixLength, index), attr(IFA_ADDRESS, address),
                   attr(IFA_LOCAL, local), attr(IFA_LABEL, cString(label)),
                   attr(IFA_FLAGS, u32(0x80)), attr(IFA_CACHEINFO, cacheInfo)});
}

// `ip addr add 192.168.1.10/24 dev eth0` (eth0 is index 2).
ByteVector eth0Address() {
    // For an ordinary address IFA_ADDRESS and IFA_LOCAL hold the same value; they differ only when
    // a peer is given.
    return inetAddress(2, 24, ipv4(192, 168, 1, 10), ipv4(192, 168, 1, 10), "eth0");
}

struct RuleCase {
    const char* what;
    ByteVector payload;
    std::string text;
};

// A prefix length above 32 matters only where it is used. With 33, an IFA_ADDRESS that stands
// alone or equals IFA_LOCAL gives <nil>, while an IFA_LOCAL that is alone or differs is shown as
// /32 and the 33 is ignored. Both <nil> and /0 are successful results.
TEST(DecodeAddress, WhichAddressIsShown) {
    const RuleCase cases[] = {
        // IFA_LOCAL absent: IFA_ADDRESS with ifa_prefixlen.
        {"IFA_ADDRESS alone",
         concat({ifaddr(AF_INET, 16, 2), attr(IFA_ADDRESS, ipv4(10, 0, 0, 5))}), "10.0.0.5/16"},
        // IFA_LOCAL equal to IFA_ADDRESS.
        {"ip addr add 192.168.1.10/24 dev eth0", eth0Address(), "192.168.1.10/24"},
        {"ip addr add 10.1.2.3/8 dev eth0 (host part kept)",
         inetAddress(2, 8, ipv4(10, 1, 2, 3), ipv4(10, 1, 2, 3), "eth0"), "10.1.2.3/8"},
        {"ip addr add 10.0.0.9/24 dev eth0 label eth0:1",
         inetAddress(2, 24, ipv4(10, 0, 0, 9), ipv4(10, 0, 0, 9), "eth0:1"), "10.0.0.9/24"},
        {"ip addr add 10.0.0.9/32 dev eth0",
         inetAddress(2, 32, ipv4(10, 0, 0, 9), ipv4(10, 0, 0, 9), "eth0"), "10.0.0.9/32"},
        // IFA_LOCAL differs from IFA_ADDRESS (the peer): IFA_LOCAL/32 whatever ifa_prefixlen.
        {"ip addr add 10.0.0.1 peer 10.0.0.2/32 dev tun0",
         inetAddress(5, 32, ipv4(10, 0, 0, 2), ipv4(10, 0, 0, 1), "tun0"), "10.0.0.1/32"},
        {"ip addr add 10.0.0.1 peer 10.9.0.0/16 dev tun0",
         inetAddress(5, 16, ipv4(10, 9, 0, 0), ipv4(10, 0, 0, 1), "tun0"), "10.0.0.1/32"},
        {"point to point with ifa_prefixlen 33",
         inetAddress(5, 33, ipv4(10, 0, 0, 2), ipv4(10, 0, 0, 1), "tun0"), "10.0.0.1/32"},
        // IFA_LOCAL present, IFA_ADDRESS absent.
        {"IFA_LOCAL alone", concat({ifaddr(AF_INET, 24, 2), attr(IFA_LOCAL, ipv4(10, 0, 0, 7))}),
         "10.0.0.7/32"},
        {"IFA_LOCAL alone with ifa_prefixlen 33",
         concat({ifaddr(AF_INET, 33, 2), attr(IFA_LOCAL, ipv4(10, 0, 0, 7))}), "10.0.0.7/32"},
        // No valid address.
        {"neither attribute", concat({ifaddr(AF_INET, 24, 2), attr(IFA_LABEL, cString("eth0"))}),
         "<nil>"},
        {"IFA_ADDRESS alone with ifa_prefixlen 33",
         concat({ifaddr(AF_INET, 33, 2), attr(IFA_ADDRESS, ipv4(10, 0, 0, 5))}), "<nil>"},
        {"IFA_LOCAL equal to IFA_ADDRESS with ifa_prefixlen 33",
         inetAddress(2, 33, ipv4(10, 0, 0, 9), ipv4(10, 0, 0, 9), "eth0"), "<nil>"},
        {"IFA_ADDRESS alone with ifa_prefixlen 255",
         concat({ifaddr(AF_INET, 255, 2), attr(IFA_ADDRESS, ipv4(10, 0, 0, 5))}), "<nil>"},
        {"IFA_ADDRESS alone with ifa_prefixlen 0",
         concat({ifaddr(AF_INET, 0, 2), attr(IFA_ADDRESS, ipv4(10, 0, 0, 5))}), "10.0.0.5/0"},
    };
    for (const auto& c : cases) {
        auto record = decodeAddress(view(c.payload));
        // The assertion has to come before the record is dereferenced. What is streamed after it
        // is evaluated only on failure, so the error is not read from a successful result.
        ASSERT_TRUE(record) << c.what << ": " << record.error().text;
        EXPECT_EQ(addressText(*record), c.text) << c.what;
    }
}

TEST(DecodeAddress, HeaderFields) {
    // The payload is a temporary that is gone after this statement, so the fields checked below
    // must not refer back to its bytes.
    auto record = decodeAddress(view(eth0Address()));
    ASSERT_TRUE(record) << record.error().text;
    EXPECT_EQ(record->linkIndex, 2u);
    EXPECT_EQ(record->family, AF_INET);
    EXPECT_EQ(record->address, (IPv4Address{192, 168, 1, 10}));
    EXPECT_EQ(record->prefixLength, 24);
}

TEST(DecodeAddress, MalformedPayloadsAreInvalidArgument) {
    const ByteVector good = eth0Address();
    // The ifaddrmsg header takes 8 bytes, so the first attribute's length field starts at offset
    // 8. Setting that length to the size of the whole payload makes the attribute run 8 bytes past
    // the end. For the same reason a payload of 7 bytes is one too short for the header.
    const std::size_t firstAttribute = 8;
    const std::pair<const char*, ByteVector> cases[] = {
        {"empty payload", {}},
        {"payload shorter than ifaddrmsg", firstBytes(good, 7)},
        // The walk's bounds are tabled in attributes_test.cpp; this one shows that the
        // attributes after the header go through it.
        {"attribute length past the end",
         with16At(good, firstAttribute, static_cast<std::uint16_t>(good.size()))},
        {"IFA_ADDRESS of three bytes",
         concat({ifaddr(AF_INET, 24, 2), attr(IFA_ADDRESS, bytes({10, 0, 0}))})},
        {"IFA_LOCAL of five bytes",
         concat({ifaddr(AF_INET, 24, 2), attr(IFA_LOCAL, bytes({10, 0, 0, 1, 0}))})},
    };
    for (const auto& [what, payload] : cases) {
        auto record = decodeAddress(view(payload));
        ASSERT_FALSE(record) << what;
        EXPECT_EQ(record.error().text, "invalid argument") << what;
    }
}

std::vector<std::string> textsOf(const AddressList& records) {
    std::vector<std::string> texts;
    for (const AddressRecord& record : records)
        texts.push_back(addressText(record));
    return texts;
}

// An AF_INET6 record as a dump without a family filter would carry it: 16-byte values.
ByteVector inet6Address(std::uint32_t index) {
    // Sixteen bytes would be the wrong size for an IPv4 address, and a wrong size is an error in
    // an AF_INET record. The dump that contains this one must still succeed, so the family has to
    // be looked at before the value is decoded.
    const ByteVector fe80 = bytes({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    return concat({ifaddr(10 /* AF_INET6 */, 64, index), attr(IFA_ADDRESS, fe80)});
}

// A link's answer in a dump of no datagram boundaries, so that only its records matter.
TEST(AnswerOf, KeepsOneLinksIPv4AddressesInKernelOrder) {
    // lo, then eth0 (index 2) with three addresses, interleaved with other links and an IPv6
    // address of eth0 itself.
    const PayloadList dump = payloadsOf({
        inetAddress(1, 8, ipv4(127, 0, 0, 1), ipv4(127, 0, 0, 1), "lo"),
        eth0Address(),
        inetAddress(3, 24, ipv4(10, 200, 1, 1), ipv4(10, 200, 1, 1), "veth0"),
        inet6Address(2),
        inetAddress(2, 8, ipv4(10, 1, 2, 3), ipv4(10, 1, 2, 3), "eth0"),
        inetAddress(2, 24, ipv4(192, 168, 1, 11), ipv4(192, 168, 1, 11), "eth0:1"),
    });
    const std::pair<std::uint32_t, std::vector<std::string>> cases[] = {
        {2, {"192.168.1.10/24", "10.1.2.3/8", "192.168.1.11/24"}},
        {1, {"127.0.0.1/8"}},
        {3, {"10.200.1.1/24"}},
        {4, {}},
    };
    for (const auto& [index, texts] : cases) {
        auto answer = answerOf(dump, {}, index, 0);
        ASSERT_TRUE(answer) << index << ": " << answer.error().text;
        EXPECT_EQ(textsOf(answer->records), texts) << index;
    }
}

TEST(AnswerOf, OneMalformedPayloadFailsTheWholeList) {
    // Also when the broken record belongs to another link: the dump is all or nothing.
    const ByteVector broken = truncated(eth0Address(), 1);
    const std::vector<ByteVector> dumps[] = {
        {eth0Address(), broken},
        {broken, eth0Address()},
        {eth0Address(),
         truncated(inetAddress(7, 24, ipv4(10, 7, 0, 1), ipv4(10, 7, 0, 1), "x"), 2)},
        {eth0Address(), firstBytes(eth0Address(), 6)},
    };
    for (const auto& dump : dumps) {
        auto answer = answerOf(payloadsOf(dump), {}, 2, 0);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text, "invalid argument");
    }
}

TEST(AnswerOf, EmptyDumpGivesNoRecords) {
    auto answer = answerOf(PayloadList{}, {}, 2, 0);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_TRUE(answer->records.empty());
}

// Only the kernel's own ENODEV says the link is gone; the same number from a system call,
// or another answer of the kernel, is the failure it was.
TEST(LinkGone, OnlyTheKernelsNoSuchDevice) {
    EXPECT_TRUE(linkGone(Failure{"no such device", FailureKind::KernelReply, 19}));
    EXPECT_FALSE(linkGone(Failure{"no such device", FailureKind::System, 19}));
    EXPECT_FALSE(linkGone(Failure{"invalid argument", FailureKind::KernelReply, 22}));
    EXPECT_FALSE(linkGone(Failure{"invalid argument", FailureKind::Malformed, 0}));
}

} // namespace
