#include "fixture_bytes.hpp"
#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/attempts.hpp"
#include "kernel/netlink/reply.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <new>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

// The outcome of one scripted exchange: a success carrying its attempt number, or a failure.
using Outcome = Result<int>;

Failure interrupted() {
    return Failure{"results may be incomplete or inconsistent", FailureKind::Interrupted};
}
Failure truncatedAt(std::size_t length) {
    return Failure{"message too long", FailureKind::Truncated, EMSGSIZE, length};
}
Failure systemError(int errorNumber) {
    return Failure{systemErrorText(errorNumber), FailureKind::System, errorNumber};
}
Failure kernelReply(int errorNumber) {
    return Failure{systemErrorText(errorNumber), FailureKind::KernelReply, errorNumber};
}

// Plays back `failures` one per attempt, then succeeds; records the room each attempt got.
struct ScriptedExchange {
    std::vector<Failure> failures;
    std::vector<std::size_t> rooms;

    Outcome operator()(std::size_t room) {
        rooms.push_back(room);
        const std::size_t attempt = rooms.size();
        if (attempt <= failures.size()) return std::unexpected(failures[attempt - 1]);
        return static_cast<int>(attempt);
    }
};

Outcome run(ScriptedExchange& exchange, std::size_t& room) {
    return attemptWhileRepeatable([&](std::size_t r) { return exchange(r); }, room);
}

TEST(AttemptWhileRepeatable, AnInterruptedDumpIsAskedAgainUntilWhole) {
    ScriptedExchange exchange{std::vector<Failure>(exchangeAttempts - 1, interrupted()), {}};
    std::size_t room = 65536;
    const Outcome outcome = run(exchange, room);
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(*outcome, exchangeAttempts);
    EXPECT_EQ(exchange.rooms, std::vector<std::size_t>(exchangeAttempts, 65536));
}

TEST(AttemptWhileRepeatable, StillInterruptedAfterTheLastAttemptFails) {
    ScriptedExchange exchange{std::vector<Failure>(exchangeAttempts + 1, interrupted()), {}};
    std::size_t room = 65536;
    const Outcome outcome = run(exchange, room);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, FailureKind::Interrupted);
    EXPECT_EQ(outcome.error().text, "results may be incomplete or inconsistent");
    EXPECT_EQ(exchange.rooms.size(), static_cast<std::size_t>(exchangeAttempts));
}

TEST(AttemptWhileRepeatable, EveryOtherFailureIsFinal) {
    const Failure cases[] = {
        systemError(ENOBUFS),
        systemError(ENOMEM),
        systemError(EAGAIN), // a receive that waited a minute for nothing
        kernelReply(ENODEV),
        kernelReply(EOPNOTSUPP),
        Failure{"Wrong Seq nr 5, expected 4", FailureKind::Malformed},
    };
    for (const Failure& failure : cases) {
        ScriptedExchange exchange{{failure}, {}};
        std::size_t room = 65536;
        const Outcome outcome = run(exchange, room);
        ASSERT_FALSE(outcome) << failure.text;
        EXPECT_EQ(outcome.error().text, failure.text);
        EXPECT_EQ(exchange.rooms.size(), 1u) << failure.text;
    }
}

// A datagram that did not fit is gone; the next attempt gets at least twice the room, or
// room for all of it when that is more, and so does every query after it, through the
// caller's `room`.
TEST(AttemptWhileRepeatable, ADatagramLongerThanTheRoomIsAskedAgainWithMoreRoom) {
    const struct {
        const char* name;
        std::size_t room;
        std::vector<std::size_t> cut; // the length of the datagram each attempt could not fit
        std::vector<std::size_t> rooms;
    } cases[] = {
        {"a little over: twice the room", 65536, {67'240}, {65536, 131072}},
        {"far over: the datagram's length", 65536, {300'000}, {65536, 300'000}},
        {"growing lengths: each repeat doubles",
         65536,
         {67'240, 140'000, 280'000},
         {65536, 131072, 262144, 524288}},
        {"more repeats than attempts, none of them counted",
         4096,
         {5000, 9000, 17'000, 33'000, 66'000},
         {4096, 8192, 16384, 32768, 65536, 131072}},
        {"the bound is reached, not passed",
         3 << 20,
         {(3 << 20) + 1},
         {3 << 20, maximumReceiveRoom}},
        {"a length the bound cannot hold is final", 65536, {maximumReceiveRoom + 1}, {65536}},
    };
    for (const auto& c : cases) {
        ScriptedExchange exchange;
        for (const std::size_t length : c.cut)
            exchange.failures.push_back(truncatedAt(length));
        std::size_t room = c.room;
        const Outcome outcome = run(exchange, room);
        EXPECT_EQ(exchange.rooms, c.rooms) << c.name;
        EXPECT_EQ(room, c.rooms.back()) << c.name;
        if (c.rooms.size() > c.cut.size()) {
            EXPECT_TRUE(outcome) << c.name;
            // The next query starts with the room the last attempt had.
            ScriptedExchange next;
            ASSERT_TRUE(run(next, room)) << c.name;
            EXPECT_EQ(next.rooms, std::vector<std::size_t>{c.rooms.back()}) << c.name;
        } else {
            ASSERT_FALSE(outcome) << c.name;
            EXPECT_EQ(outcome.error().kind, FailureKind::Truncated) << c.name;
            EXPECT_EQ(outcome.error().text, "message too long") << c.name;
        }
    }
}

// Once the room is at its bound, a datagram that still does not fit is final: the repeats
// of a kernel that kept sending such datagrams would never end.
TEST(AttemptWhileRepeatable, AtTheBoundATruncatedDatagramIsFinal) {
    ScriptedExchange exchange{std::vector<Failure>(10, truncatedAt(maximumReceiveRoom)), {}};
    std::size_t room = maximumReceiveRoom;
    const Outcome outcome = run(exchange, room);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, FailureKind::Truncated);
    EXPECT_EQ(exchange.rooms, std::vector<std::size_t>{maximumReceiveRoom});
}

// Truncated datagrams between interrupted dumps leave all the attempts to the interruptions.
TEST(AttemptWhileRepeatable, TruncationUsesUpNoneOfTheAttempts) {
    ScriptedExchange exchange;
    for (int i = 0; i < exchangeAttempts - 1; ++i)
        exchange.failures.insert(exchange.failures.end(),
                                 {truncatedAt(65536u << (2 * i)), interrupted()});
    std::size_t room = 65536;
    const Outcome outcome = run(exchange, room);
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(*outcome, 2 * exchangeAttempts - 1);

    ScriptedExchange stillInterrupted;
    for (int i = 0; i < exchangeAttempts; ++i)
        stillInterrupted.failures.insert(stillInterrupted.failures.end(),
                                         {interrupted(), truncatedAt(65536u << (2 * i))});
    room = 65536;
    const Outcome last = run(stillInterrupted, room);
    ASSERT_FALSE(last);
    EXPECT_EQ(last.error().kind, FailureKind::Interrupted);
    EXPECT_EQ(stillInterrupted.rooms.size(), static_cast<std::size_t>(2 * exchangeAttempts - 1));
}

// A dump the kernel filtered, as it comes on this kernel: RTM_NEWADDR messages of link 7
// flagged NLM_F_MULTI | NLM_F_DUMP_FILTERED and never NLM_F_DUMP_INTR, then DONE in a
// datagram of its own. Each scripted exchange is a list of datagrams, fed through the receive
// side's own rules as the real exchange feeds what it receives.
namespace dump {

using namespace fixture;

constexpr std::uint32_t port = 12345;
constexpr std::uint16_t filteredFlags = NLM_F_MULTI | NLM_F_DUMP_FILTERED;

ByteVector address(std::uint8_t last) {
    return concat({ifaddr(AF_INET, 32, 7), attr(IFA_ADDRESS, bytes({10, 1, 0, last})),
                   attr(IFA_LOCAL, bytes({10, 1, 0, last}))});
}

// One datagram holding the addresses ending in `lasts`, for the exchange numbered `seq`.
ByteVector datagram(std::uint32_t seq, const std::vector<std::uint8_t>& lasts) {
    ByteVector out;
    for (std::uint8_t last : lasts) {
        const ByteVector one = message(RTM_NEWADDR, filteredFlags, seq, port, address(last));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

ByteVector done(std::uint32_t seq) {
    return message(NLMSG_DONE, filteredFlags, seq, port, u32(0));
}

using Datagrams = std::vector<std::vector<std::uint8_t>>;

// Plays back one exchange per call: its datagrams of records, then DONE.
struct ScriptedDump {
    std::vector<Datagrams> exchanges;
    bool filtered = true;
    int made = 0;

    Result<PayloadList> operator()(std::size_t /*room*/, bool& unconfirmed) {
        const auto seq = static_cast<std::uint32_t>(++made);
        const Datagrams& script = exchanges.at(static_cast<std::size_t>(made - 1));
        const ReplyRules rules{seq, port, RTM_NEWADDR};
        ReplyState state;
        PayloadList payloads;
        std::vector<ByteVector> received;
        for (const auto& lasts : script)
            received.push_back(datagram(seq, lasts));
        received.push_back(done(seq));
        for (const ByteVector& one : received)
            if (auto taken = takeDatagram(view(one), 0, rules, state, payloads); !taken)
                return std::unexpected(taken.error());
        if (auto finished = finishExchange(state); !finished)
            return std::unexpected(finished.error());
        unconfirmed = needsSecondAsk(state, filtered);
        return payloads;
    }
};

// The last byte of each address the accepted answer holds, in order.
std::vector<int> lastBytes(const PayloadList& payloads) {
    std::vector<int> out;
    for (std::size_t i = 0; i < payloads.size(); ++i)
        out.push_back(std::to_integer<int>(payloads[i][payloads[i].size() - 1]));
    return out;
}

} // namespace dump

TEST(AttemptUntilConfirmed, AFilteredDumpIsAskedAgainOnlyWhenItsRecordsSpannedDatagrams) {
    const struct {
        const char* name;
        std::vector<dump::Datagrams> exchanges;
        bool filtered;
        int asks;                 // exchanges made
        std::vector<int> records; // the accepted answer; empty with `interrupted`
        bool interrupted;
    } cases[] = {
        {"one datagram: accepted as it is", {{{1, 2, 3}}}, true, 1, {1, 2, 3}, false},
        {"no records, DONE alone: accepted", {{}}, true, 1, {}, false},
        {"two datagrams, the same twice: accepted after the second ask",
         {{{1, 2}, {3}}, {{1, 2}, {3}}},
         true,
         2,
         {1, 2, 3},
         false},
        {"the same records cut at another place are the same answer",
         {{{1, 2}, {3}}, {{1}, {2, 3}}},
         true,
         2,
         {1, 2, 3},
         false},
        {"unequal: asked again, accepted when two in a row agree",
         {{{1, 2}, {3}}, {{1, 2}, {3, 3}}, {{1, 2}, {3, 3}}},
         true,
         3,
         {1, 2, 3, 3},
         false},
        {"a skipped record: asked again",
         {{{1, 2}, {4}}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
         true,
         3,
         {1, 2, 3, 4},
         false},
        {"unequal, then in one datagram: that one stands",
         {{{1, 2}, {3}}, {{1, 2, 3, 4}}},
         true,
         2,
         {1, 2, 3, 4},
         false},
        {"unequal three times: interrupted",
         {{{1}, {2}}, {{1}, {3}}, {{1}, {4}}, {{1}, {5}}},
         true,
         4,
         {},
         true},
        {"not filtered: the kernel flags what it interrupted, no second ask",
         {{{1, 2}, {3}}},
         false,
         1,
         {1, 2, 3},
         false},
    };
    for (const auto& c : cases) {
        dump::ScriptedDump exchange{c.exchanges, c.filtered, 0};
        std::size_t room = 65536;
        const Result<PayloadList> answer =
            attemptUntilConfirmed([&](std::size_t r, bool& u) { return exchange(r, u); }, room);
        EXPECT_EQ(exchange.made, c.asks) << c.name;
        if (c.interrupted) {
            ASSERT_FALSE(answer) << c.name;
            EXPECT_EQ(answer.error().kind, FailureKind::Interrupted) << c.name;
            EXPECT_EQ(answer.error().text, "results may be incomplete or inconsistent") << c.name;
        } else {
            ASSERT_TRUE(answer) << c.name << ": " << answer.error().text;
            EXPECT_EQ(dump::lastBytes(*answer), c.records) << c.name;
        }
    }
}

// A flagged interruption or a datagram too long for its room in between keeps the comparison
// with the last unconfirmed answer, and the flagged one uses up one of the attempts.
TEST(AttemptUntilConfirmed, OtherRepeatsInBetweenKeepTheAnswerToCompareWith) {
    int made = 0;
    std::vector<std::size_t> rooms;
    const Failure failures[] = {
        Failure{"results may be incomplete or inconsistent", FailureKind::Interrupted},
        Failure{"message too long", FailureKind::Truncated, EMSGSIZE, 70'000},
    };
    dump::ScriptedDump split{{{{1, 2}, {3}}, {{1, 2}, {3}}}, true, 0};
    std::size_t room = 65536;
    const Result<PayloadList> answer = attemptUntilConfirmed(
        [&](std::size_t r, bool& unconfirmed) -> Result<PayloadList> {
            rooms.push_back(r);
            ++made;
            if (made == 2 || made == 3) return std::unexpected(failures[made - 2]);
            return split(r, unconfirmed);
        },
        room);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(dump::lastBytes(*answer), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rooms, (std::vector<std::size_t>{65536, 65536, 65536, 131072}));

    // Two interruptions flagged leave one attempt: a first unequal answer then fails.
    made = 0;
    dump::ScriptedDump changing{{{{1}, {2}}, {{1}, {3}}}, true, 0};
    const Result<PayloadList> failed = attemptUntilConfirmed(
        [&](std::size_t r, bool& unconfirmed) -> Result<PayloadList> {
            if (++made <= 2) return std::unexpected(failures[0]);
            return changing(r, unconfirmed);
        },
        room);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, FailureKind::Interrupted);
    EXPECT_EQ(changing.made, 2);
}

TEST(GuardAllocation, AFailedAllocationFailsTheQuery) {
    const Result<std::string> outcome =
        guardAllocation([]() -> Result<std::string> { throw std::bad_alloc(); });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "cannot allocate memory");
    EXPECT_EQ(outcome.error().kind, FailureKind::System);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);

    const Result<std::string> fine =
        guardAllocation([]() -> Result<std::string> { return std::string(100, 'x'); });
    EXPECT_EQ(fine.value(), std::string(100, 'x'));
}

// A failure gives the memory set aside back so that it can be reported; once it is caught,
// the memory is set aside again for the next one.
TEST(GuardAllocation, TheMemorySetAsideIsGivenBackAndSetAsideAgain) {
    ASSERT_TRUE(setAsideMemoryForFailures());
    ASSERT_TRUE(memoryIsSetAside());
    bool givenBack = true;
    const Result<std::string> outcome = guardAllocation([&givenBack]() -> Result<std::string> {
        try {
            allocationFailed();
        } catch (const std::bad_alloc&) {
            givenBack = !memoryIsSetAside();
            throw;
        }
    });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().errorNumber, ENOMEM);
    EXPECT_TRUE(givenBack);
    EXPECT_TRUE(memoryIsSetAside());
}

} // namespace
