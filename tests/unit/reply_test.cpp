#include "fixture_bytes.hpp"
#include "kernel/netlink/reply.hpp"
#include "kernel/queries/address.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace fixture;

// The exchange under test: request number 4 on a socket the kernel gave port id 12345.
constexpr std::uint32_t ourSequence = 4;
constexpr std::uint32_t ourPort = 12345;
constexpr std::uint32_t otherPort = 999;

// Two RTM_NEWLINK payloads of `ip link show` in a namespace holding lo and veth0.
ByteVector loPayload() {
    return concat({ifinfo(1, 0x10049, 772), attr(IFLA_IFNAME, cString("lo"))});
}
ByteVector vethPayload() {
    return concat({ifinfo(7, 0x1003), attr(IFLA_IFNAME, cString("veth0"))});
}

ByteVector newLink(const ByteVector& payload, std::uint16_t flags = NLM_F_MULTI,
                   std::uint32_t seq = ourSequence, std::uint32_t pid = ourPort) {
    return message(RTM_NEWLINK, flags, seq, pid, payload);
}

ByteVector code(std::int32_t value) {
    return u32(static_cast<std::uint32_t>(value));
}

// The end of a dump: NLMSG_DONE with NLM_F_MULTI and its 32-bit code.
ByteVector done(std::int32_t value = 0, std::uint16_t flags = NLM_F_MULTI,
                std::uint32_t pid = ourPort) {
    return message(NLMSG_DONE, flags, ourSequence, pid, code(value));
}

// NLMSG_ERROR: the code, then the header of the request it answers (the kernel echoes it).
ByteVector error(std::int32_t value) {
    const ByteVector echoed =
        message(RTM_GETLINK, NLM_F_REQUEST | NLM_F_ACK, ourSequence, ourPort, {});
    return message(NLMSG_ERROR, value == 0 ? 0x100 /* NLM_F_CAPPED */ : 0, ourSequence, ourPort,
                   concat({code(value), echoed}));
}

struct Exchange {
    ReplyState state;
    PayloadList payloads;

    // The datagram lands in the list's receive room, as a receive puts it, and is taken.
    Result<void> take(const ByteVector& datagram, std::uint32_t sender = 0,
                      std::optional<std::uint16_t> expectedType = RTM_NEWLINK) {
        const auto area = payloads.receiveArea(datagram.size());
        std::copy(datagram.begin(), datagram.end(), area.begin());
        const ReplyRules rules{ourSequence, ourPort, expectedType};
        const ReplyCheck check =
            takeReceived(payloads.keepReceived(datagram.size()), sender, rules, state, payloads);
        if (check.fault != ReplyFault::None) return std::unexpected(replyFailure(check, rules));
        return {};
    }

    std::vector<ByteVector> collected() const {
        std::vector<ByteVector> out;
        for (std::size_t i = 0; i < payloads.size(); ++i)
            out.emplace_back(payloads[i].begin(), payloads[i].end());
        return out;
    }
};

struct FailureCase {
    const char* what;
    ByteVector datagram;
    std::uint32_t sender;
    std::string text;
};

TEST(TakeReceived, EachFailureText) {
    const ByteVector good = concat({newLink(loPayload()), done()});
    const FailureCase cases[] = {
        {"empty datagram", {}, 0, "Got short response from netlink"},
        {"15 bytes", firstBytes(done(), 15), 0, "Got short response from netlink"},
        {"sender is not the kernel", good, 7, "Wrong sender portid 7, expected 0"},
        {"another sequence number", newLink(loPayload(), NLM_F_MULTI, 5), 0,
         "Wrong Seq nr 5, expected 4"},
        {"another sequence number after a good message",
         concat({newLink(loPayload()), newLink(vethPayload(), NLM_F_MULTI, 3)}), 0,
         "Wrong Seq nr 3, expected 4"},
        // The sequence number is checked before the port id, so a stranger's message counts.
        {"another port id with another sequence number",
         newLink(loPayload(), NLM_F_MULTI, 9, otherPort), 0, "Wrong Seq nr 9, expected 4"},
        // `ip link add dev x type nonsense` style refusals and friends.
        {"NLMSG_ERROR -95", error(-95), 0, "operation not supported"},
        {"NLMSG_ERROR -2", error(-2), 0, "no such file or directory"},
        {"NLMSG_ERROR -1", error(-1), 0, "operation not permitted"},
        {"NLMSG_ERROR -19", error(-19), 0, "no such device"},
        {"NLMSG_ERROR after collected payloads", concat({newLink(loPayload()), error(-1)}), 0,
         "operation not permitted"},
        {"NLMSG_DONE -95", done(-95), 0, "operation not supported"},
        {"NLMSG_DONE -2", done(-2), 0, "no such file or directory"},
        {"NLMSG_DONE -1", done(-1), 0, "operation not permitted"},
        {"NLMSG_DONE -90 (dump too large for one message)", done(-90), 0, "message too long"},
        {"NLMSG_ERROR INT32_MIN", error(INT32_MIN), 0, "errno 2147483648"},
        {"NLMSG_DONE INT32_MIN", done(INT32_MIN), 0, "errno 2147483648"},
        {"NLMSG_ERROR with a positive code", error(5), 0, "errno -5"},
        {"NLMSG_DONE shorter than its code",
         message(NLMSG_DONE, NLM_F_MULTI, ourSequence, ourPort, bytes({0, 0})), 0,
         "invalid argument"},
        {"NLMSG_DONE without a code", message(NLMSG_DONE, NLM_F_MULTI, ourSequence, ourPort, {}), 0,
         "invalid argument"},
        {"NLMSG_ERROR shorter than its code",
         message(NLMSG_ERROR, 0, ourSequence, ourPort, bytes({0xff, 0xff, 0xff})), 0,
         "invalid argument"},
        {"nlmsg_len 0", with32At(good, 0, 0), 0, "invalid argument"},
        {"nlmsg_len 15", with32At(good, 0, 15), 0, "invalid argument"},
        // A lone final header claiming 15 bytes: nothing after it could fail instead.
        {"nlmsg_len 15 on a lone last message", with32At(newLink({}, 0), 0, 15), 0,
         "invalid argument"},
        {"nlmsg_len past the end of the datagram",
         with32At(good, 0, static_cast<std::uint32_t>(good.size() + 4)), 0, "invalid argument"},
        {"datagram cut inside its last message", truncated(good, 2), 0, "invalid argument"},
        {"4 trailing bytes after a multipart message", withTrailing(newLink(loPayload()), u32(0)),
         0, "invalid argument"},
        {"16 trailing zero bytes after a multipart message",
         withTrailing(newLink(loPayload()), ByteVector(16)), 0, "invalid argument"},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        auto taken = exchange.take(c.datagram, c.sender);
        ASSERT_FALSE(taken) << c.what;
        EXPECT_EQ(taken.error().text, c.text) << c.what;
    }
}

// Whether the kernel answered with an error code decides what the report makes of a failure
// (a link lookup answered "no such device" is no loss); a reply that breaks the rules is not
// an answer.
TEST(TakeReceived, FailuresSayWhetherTheKernelAnswered) {
    struct KindCase {
        const char* what;
        ByteVector datagram;
        std::uint32_t sender;
        FailureKind kind;
        int errorNumber;
    };
    const KindCase cases[] = {
        {"NLMSG_ERROR -19", error(-19), 0, FailureKind::KernelReply, 19},
        {"NLMSG_ERROR -95", error(-95), 0, FailureKind::KernelReply, 95},
        {"NLMSG_DONE -105", done(-105), 0, FailureKind::KernelReply, 105},
        {"NLMSG_ERROR INT32_MIN", error(INT32_MIN), 0, FailureKind::KernelReply, 0},
        {"sender is not the kernel", done(), 7, FailureKind::Malformed, 0},
        {"another sequence number", newLink(loPayload(), NLM_F_MULTI, 5), 0, FailureKind::Malformed,
         0},
        {"nlmsg_len 15", with32At(done(), 0, 15), 0, FailureKind::Malformed, 0},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        auto taken = exchange.take(c.datagram, c.sender);
        ASSERT_FALSE(taken) << c.what;
        EXPECT_EQ(taken.error().kind, c.kind) << c.what;
        EXPECT_EQ(taken.error().errorNumber, c.errorNumber) << c.what;
    }
}

// What a reply leaves, datagram after datagram: the payloads kept, whether the exchange is
// finished and whether the dump was marked interrupted.
TEST(TakeReceived, WhatEachReplyLeaves) {
    const ByteVector third = concat({ifinfo(9, 0), attr(IFLA_IFNAME, cString("br0"))});
    const ByteVector addressPayload = concat({ifaddr(2, 8, 1), attr(1, bytes({127, 0, 0, 1}))});
    const ByteVector newAddress =
        message(RTM_NEWADDR, NLM_F_MULTI, ourSequence, ourPort, addressPayload);
    // nlmsg_len 21: five payload bytes and three of padding before the next message; the last
    // message ends the datagram unpadded.
    const ByteVector odd = bytes({1, 2, 3, 4, 5});
    const ByteVector last = bytes({6, 7, 8});
    // The flags of every message of a dump the kernel filtered for one link.
    constexpr std::uint16_t filtered = NLM_F_MULTI | NLM_F_DUMP_FILTERED;
    const ByteVector filteredAddress =
        message(RTM_NEWADDR, filtered, ourSequence, ourPort, addressPayload);
    const struct {
        const char* what;
        std::vector<ByteVector> datagrams;
        std::optional<std::uint16_t> expectedType;
        std::vector<ByteVector> payloads;
        bool finished;
        bool interrupted;
    } cases[] = {
        {"NLMSG_ERROR 0", {error(0)}, RTM_NEWLINK, {}, true, false},
        // Garbage after NLMSG_DONE is never looked at.
        {"NLMSG_DONE 0",
         {concat({newLink(loPayload()), done(), bytes({1, 2, 3})})},
         RTM_NEWLINK,
         {loPayload()},
         true,
         false},
        {"a dump over three datagrams",
         {concat({newLink(loPayload()), newLink(vethPayload())}), newLink(third), done()},
         RTM_NEWLINK,
         {loPayload(), vethPayload(), third},
         true,
         false},
        {"two datagrams, no done yet",
         {newLink(loPayload()), newLink(vethPayload())},
         RTM_NEWLINK,
         {loPayload(), vethPayload()},
         false,
         false},
        // `ip link show dev veth0` asks with NLM_F_ACK: one RTM_NEWLINK without NLM_F_MULTI,
        // then an acknowledgement that is not read (here a refusal, to show it is not).
        {"a message without NLM_F_MULTI",
         {concat({newLink(vethPayload(), 0), error(-1), newLink(loPayload())})},
         std::nullopt,
         {vethPayload()},
         true,
         false},
        // A stranger's payload with the interrupted flag and its DONE with a failing code:
        // none of it counts, and the stranger's DONE does not end our exchange.
        {"another port id's messages",
         {concat({newLink(vethPayload(), NLM_F_MULTI | NLM_F_DUMP_INTR, ourSequence, otherPort),
                  newLink(loPayload()), done(-1, NLM_F_MULTI, otherPort)}),
          done()},
         RTM_NEWLINK,
         {loPayload()},
         true,
         false},
        {"only the expected type",
         {concat({newLink(loPayload()), newAddress, newLink(vethPayload()), done()})},
         RTM_NEWLINK,
         {loPayload(), vethPayload()},
         true,
         false},
        {"any type",
         {concat({newLink(loPayload()), newAddress, newLink(vethPayload()), done()})},
         std::nullopt,
         {loPayload(), addressPayload, vethPayload()},
         true,
         false},
        {"payloads without their padding",
         {concat({newLink(odd), firstBytes(newLink(last, 0), 16 + last.size())})},
         RTM_NEWLINK,
         {odd, last},
         true,
         false},
        // nlmsg_len 16 is a whole message with nothing after its header, not one too short to
        // be one (that is 15 and below).
        {"a header-only first message",
         {concat({newLink({}), newLink(loPayload()), done()})},
         RTM_NEWLINK,
         {{}, loPayload()},
         true,
         false},
        {"a header-only lone last message", {newLink({}, 0)}, RTM_NEWLINK, {{}}, true, false},
        {"NLM_F_DUMP_INTR on a payload message",
         {concat({newLink(loPayload(), NLM_F_MULTI | NLM_F_DUMP_INTR), newLink(vethPayload()),
                  done()})},
         RTM_NEWLINK,
         {loPayload(), vethPayload()},
         true,
         true},
        {"NLM_F_DUMP_INTR on NLMSG_DONE",
         {concat({newLink(loPayload()), done(0, NLM_F_MULTI | NLM_F_DUMP_INTR)})},
         RTM_NEWLINK,
         {loPayload()},
         true,
         true},
        {"NLM_F_DUMP_INTR carried over datagrams",
         {newLink(loPayload(), NLM_F_MULTI | NLM_F_DUMP_INTR),
          concat({newLink(vethPayload()), done()})},
         RTM_NEWLINK,
         {loPayload(), vethPayload()},
         true,
         true},
        // A dump the kernel filtered for one link: every message, done included, carries
        // NLM_F_DUMP_FILTERED beside NLM_F_MULTI; a link without addresses gives the done
        // message alone. The flag changes nothing else.
        {"a filtered dump",
         {concat({filteredAddress, done(0, filtered)})},
         RTM_NEWADDR,
         {addressPayload},
         true,
         false},
        {"a filtered dump of no addresses", {done(0, filtered)}, RTM_NEWADDR, {}, true, false},
        {"a filtered dump marked interrupted",
         {concat({message(RTM_NEWADDR, filtered | NLM_F_DUMP_INTR, ourSequence, ourPort,
                          addressPayload),
                  done(0, filtered)})},
         RTM_NEWADDR,
         {addressPayload},
         true,
         true},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        for (const ByteVector& datagram : c.datagrams) {
            auto taken = exchange.take(datagram, 0, c.expectedType);
            ASSERT_TRUE(taken) << c.what << ": " << taken.error().text;
        }
        EXPECT_EQ(exchange.collected(), c.payloads) << c.what;
        EXPECT_EQ(exchange.state.finished, c.finished) << c.what;
        EXPECT_EQ(exchange.state.interrupted, c.interrupted) << c.what;
    }
}

// Where the datagrams with records ended, by records held and length: the done message's
// datagram, and a stranger's message, carry none.
TEST(TakeReceived, EachDatagramWithRecordsIsCounted) {
    const ByteVector third = concat({ifinfo(9, 0), attr(IFLA_IFNAME, cString("br0"))});
    const ByteVector first = concat({newLink(loPayload()), newLink(vethPayload())});
    const ByteVector second = concat({newLink(third), newLink(vethPayload(), NLM_F_MULTI, 4, 77)});
    Exchange exchange;
    for (const ByteVector& datagram :
         {first, newLink(vethPayload(), NLM_F_MULTI, 4, 77), second, done()})
        ASSERT_TRUE(exchange.take(datagram));
    EXPECT_EQ(exchange.state.datagrams,
              (std::vector<DatagramRecords>{{2, first.size()}, {3, second.size()}}));
}

// A filtered dump for a link that is gone ends with ENODEV, which the address query takes
// for no addresses.
TEST(TakeReceived, AFilteredDumpOfALinkThatIsGone) {
    Exchange exchange;
    auto taken = exchange.take(done(-19, NLM_F_MULTI | NLM_F_DUMP_FILTERED), 0, RTM_NEWADDR);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().text, "no such device");
    EXPECT_TRUE(linkGone(taken.error()));
}

} // namespace
