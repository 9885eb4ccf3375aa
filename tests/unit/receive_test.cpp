// The receive path of the exchange fed through a datagram socket pair: the kernel sends a
// link message longer than 64 KiB only for a device with many virtual functions, which
// cannot be made here, so the test plays the kernel's part and writes the bytes itself.
#include "fixture_bytes.hpp"
#include "kernel/file_descriptor.hpp"
#include "kernel/netlink/exchange.hpp"
#include "kernel/netlink/reply.hpp"
#include "kernel/queries/link.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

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

TEST(ReceiveDatagram, ADatagramOverSixtyFourKibibytesArrivesWhole) {
    const ByteVector payload = manyFunctionsLink();
    const ByteVector datagram =
        concat({message(RTM_NEWLINK, NLM_F_MULTI, ourSequence, ourPort, payload),
                message(NLMSG_DONE, NLM_F_MULTI, ourSequence, ourPort, u32(0))});
    ASSERT_GT(datagram.size(), 65536u);
    const SocketPair pair = socketPair();

    // Received in the room every reply fits on most hosts: the call says how long the
    // datagram was, and that it is lost.
    sendDatagram(pair, datagram);
    PayloadList payloads;
    auto cut = receiveDatagram(pair.ourSide.get(), payloads, 65536);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, FailureKind::Truncated);
    EXPECT_EQ(cut.error().datagramLength, datagram.size());

    // Sent again, as the kernel does for a request asked again, and received with that room.
    sendDatagram(pair, datagram);
    auto whole = receiveDatagram(pair.ourSide.get(), payloads, cut.error().datagramLength);
    ASSERT_TRUE(whole) << whole.error().text;
    ASSERT_EQ(whole->bytes.size(), datagram.size());
    EXPECT_TRUE(std::equal(whole->bytes.begin(), whole->bytes.end(), datagram.begin()));

    ReplyState state;
    ASSERT_TRUE(takeDatagram(whole->bytes, 0, ReplyRules{ourSequence, ourPort, RTM_NEWLINK}, state,
                             payloads));
    EXPECT_TRUE(state.finished);
    auto links = decodeLinks(payloads);
    ASSERT_TRUE(links) << links.error().text;
    ASSERT_EQ(links->size(), 1u);
    EXPECT_EQ((*links)[0].name, "enp1s0f0");
    EXPECT_EQ((*links)[0].mtu, 1500u);
    ASSERT_EQ(payloads[0].size(), payload.size());
    EXPECT_TRUE(std::equal(payloads[0].begin(), payloads[0].end(), payload.begin()));
}

} // namespace
