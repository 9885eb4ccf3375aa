// The receive path of the exchange fed through a datagram socket pair: the kernel sends a
// link message longer than 64 KiB only for a device with many virtual functions, which
// cannot be made here, so the test plays the kernel's part and writes the bytes itself.
#include "fixture_bytes.hpp"
#include "kernel/file_descriptor.hpp"
#include "kernel/netlink/exchange.hpp"
#include "kernel/netlink/reply.hpp"
#include "kernel/queries/link.hpp"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace {

using namespace fixture;

constexpr std::uint32_t ourSequence = 1;
constexpr std::uint32_t ourPort = 4242;

// An RTM_NEWLINK of a PF with 256 VFs as RTEXT_FILTER_VF asks for it: in IFLA_VFINFO_LIST
// every VF's MAC (struct ifla_vf_mac, 36 bytes), VLAN, rates, switches and nine 64-bit
// statistics counters; then the address-family data. About 72 KiB in all.
ByteVector manyFunctionsLink() {
    ByteVector functions;
    for (std::uint32_t vf = 0; vf < 256; ++vf) {
        ByteVector mac = u32(vf);
        mac.resize(36, std::byte{0});
        mac[4] = std::byte{0x02};
        mac[9] = std::byte{static_cast<std::uint8_t>(vf)};
        ByteVector counters;
        for (std::uint16_t counter = 0; counter < 9; ++counter)
            counters = concat({counters, attr(counter, concat({u32(vf), u32(0)}))});
        functions = concat(
            {functions, nested(IFLA_VF_INFO, {attr(IFLA_VF_MAC, mac),
                                              attr(IFLA_VF_VLAN, concat({u32(vf), u32(0), u32(0)})),
                                              attr(IFLA_VF_TX_RATE, concat({u32(vf), u32(0)})),
                                              attr(IFLA_VF_SPOOFCHK, concat({u32(vf), u32(1)})),
                                              attr(IFLA_VF_LINK_STATE, concat({u32(vf), u32(0)})),
                                              attr(IFLA_VF_RATE, concat({u32(vf), u32(0), u32(0)})),
                                              attr(IFLA_VF_RSS_QUERY_EN, concat({u32(vf), u32(0)})),
                                              attr(IFLA_VF_TRUST, concat({u32(vf), u32(0)})),
                                              nested(IFLA_VF_STATS, {counters})})});
    }
    return concat({ifinfo(5, 0x1003), attr(IFLA_IFNAME, cString("enp1s0f0")),
                   attr(IFLA_MTU, u32(1500)), attr(IFLA_NUM_VF, u32(256)),
                   nested(IFLA_VFINFO_LIST, {functions}),
                   attr(IFLA_AF_SPEC, ByteVector(8000, std::byte{0}))});
}

struct SocketPair {
    FileDescriptor kernelSide;
    FileDescriptor ourSide;
};

SocketPair socketPair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0)
        << systemErrorText(errno);
    SocketPair pair{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    const int room = 1 << 20;
    EXPECT_EQ(::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    EXPECT_EQ(::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room), 0);
    return pair;
}

void sendDatagram(const SocketPair& pair, const ByteVector& datagram) {
    ASSERT_EQ(::send(pair.kernelSide.get(), datagram.data(), datagram.size(), 0),
              static_cast<ssize_t>(datagram.size()))
        << systemErrorText(errno);
}

const ReplyRules linkRules{ourSequence, ourPort, RTM_NEWLINK};

TEST(ReceiveReplies, ADatagramOverSixtyFourKibibytesArrivesWhole) {
    const ByteVector payload = manyFunctionsLink();
    const ByteVector datagram =
        concat({message(RTM_NEWLINK, NLM_F_MULTI, ourSequence, ourPort, payload),
                message(NLMSG_DONE, NLM_F_MULTI, ourSequence, ourPort, u32(0))});
    ASSERT_GT(datagram.size(), 65536u);
    const SocketPair pair = socketPair();

    // Received in the room every reply fits on most hosts: the failure says how long the
    // datagram was, and that it is lost.
    sendDatagram(pair, datagram);
    auto cut = receiveReplies(pair.ourSide.get(), linkRules, 65536);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, FailureKind::Truncated);
    EXPECT_EQ(cut.error().datagramLength, datagram.size());

    // Sent again, as the kernel does for a request asked again, and received with that room.
    sendDatagram(pair, datagram);
    auto whole = receiveReplies(pair.ourSide.get(), linkRules, cut.error().datagramLength);
    ASSERT_TRUE(whole) << whole.error().text;
    EXPECT_EQ(whole->datagrams, (std::vector<DatagramRecords>{{1, datagram.size()}}));
    auto links = decodeLinks(whole->payloads);
    ASSERT_TRUE(links) << links.error().text;
    ASSERT_EQ(links->size(), 1u);
    EXPECT_EQ((*links)[0].name, "enp1s0f0");
    EXPECT_EQ((*links)[0].mtu, 1500u);
    const Bytes kept = whole->payloads[0];
    ASSERT_EQ(kept.size(), payload.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), payload.begin()));
}

// Each datagram is received into the room past what the buffer already holds: a long one
// after a short one grows the buffer, keeping the first one's payloads, and a datagram of
// the dump's end, a stranger's message in it, and what follows are read as the rules say.
TEST(ReceiveReplies, EachDatagramLandsPastTheOnesBefore) {
    const ByteVector lo = concat({ifinfo(1, 0x10049, 772), attr(IFLA_IFNAME, cString("lo"))});
    const ByteVector big = concat({ifinfo(2, 0x1003), attr(IFLA_IFNAME, cString("big0")),
                                   attr(IFLA_AF_SPEC, ByteVector(65472, std::byte{7}))});
    const ByteVector first = message(RTM_NEWLINK, NLM_F_MULTI, ourSequence, ourPort, lo);
    const ByteVector second = message(RTM_NEWLINK, NLM_F_MULTI, ourSequence, ourPort, big);
    // As long as the room: received where the first one ended, it needs a buffer that grew.
    ASSERT_EQ(second.size(), 65520u);
    const SocketPair pair = socketPair();
    sendDatagram(pair, first);
    sendDatagram(pair, second);
    sendDatagram(pair, message(NLMSG_DONE, NLM_F_MULTI | NLM_F_DUMP_INTR, ourSequence, 77,
                               u32(static_cast<std::uint32_t>(-5))));
    sendDatagram(pair, message(NLMSG_DONE, NLM_F_MULTI, ourSequence, ourPort, u32(0)));
    sendDatagram(pair, first); // after the end: left for no one

    // The stranger's interrupted mark is not ours: the replies stand.
    auto replies = receiveReplies(pair.ourSide.get(), linkRules, second.size());
    ASSERT_TRUE(replies) << replies.error().text;
    ASSERT_EQ(replies->payloads.size(), 2u);
    for (const auto& [index, expected] : {std::pair{0, &lo}, std::pair{1, &big}}) {
        const Bytes kept = replies->payloads[index];
        EXPECT_TRUE(std::ranges::equal(kept, *expected)) << index;
    }
    EXPECT_EQ(replies->datagrams,
              (std::vector<DatagramRecords>{{1, first.size()}, {2, second.size()}}));
    std::byte left[64];
    EXPECT_EQ(::recv(pair.ourSide.get(), left, sizeof left, 0), static_cast<ssize_t>(first.size()));
}

// A dump the kernel marked as interrupted, on any of its messages, fails once its last
// datagram is taken, and nothing of it is kept.
TEST(ReceiveReplies, AnInterruptedDumpFails) {
    const ByteVector lo = concat({ifinfo(1, 0x10049, 772), attr(IFLA_IFNAME, cString("lo"))});
    const std::pair<std::uint16_t, std::uint16_t> marks[] = {
        {NLM_F_MULTI | NLM_F_DUMP_INTR, NLM_F_MULTI},
        {NLM_F_MULTI, NLM_F_MULTI | NLM_F_DUMP_INTR},
    };
    for (const auto& [recordFlags, doneFlags] : marks) {
        const SocketPair pair = socketPair();
        sendDatagram(pair, message(RTM_NEWLINK, recordFlags, ourSequence, ourPort, lo));
        sendDatagram(pair, message(NLMSG_DONE, doneFlags, ourSequence, ourPort, u32(0)));
        auto replies = receiveReplies(pair.ourSide.get(), linkRules, 65536);
        ASSERT_FALSE(replies) << recordFlags << " " << doneFlags;
        EXPECT_EQ(replies.error().kind, FailureKind::Interrupted);
        EXPECT_EQ(replies.error().text, "results may be incomplete or inconsistent");
        // Both datagrams were taken: the exchange ended at the done message.
        std::byte left[64];
        EXPECT_EQ(::recv(pair.ourSide.get(), left, sizeof left, 0), -1);
    }
}

} // namespace
