#include "kernel/netlink/attempts.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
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

} // namespace
