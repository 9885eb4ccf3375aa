#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/attempts.hpp"

#include <cerrno>
#include <cstddef>
#include <gtest/gtest.h>
#include <new>
#include <string>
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

// A datagram that did not fit is gone; the next attempt gets room for all of it, and so does
// every query after it, through the caller's `room`.
TEST(AttemptWhileRepeatable, ADatagramLongerThanTheRoomIsAskedAgainWithRoomForIt) {
    ScriptedExchange exchange{{truncatedAt(100'000)}, {}};
    std::size_t room = 65536;
    const Outcome outcome = run(exchange, room);
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(exchange.rooms, (std::vector<std::size_t>{65536, 100'000}));
    EXPECT_EQ(room, 100'000u);

    ScriptedExchange next{{}, {}};
    ASSERT_TRUE(run(next, room));
    EXPECT_EQ(next.rooms, std::vector<std::size_t>{100'000});
}

TEST(AttemptWhileRepeatable, InterruptionAndTruncationShareTheAttempts) {
    ScriptedExchange exchange{{truncatedAt(70'000)}, {}};
    exchange.failures.resize(exchangeAttempts, interrupted());
    std::size_t room = 65536;
    const Outcome outcome = run(exchange, room);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, FailureKind::Interrupted);
    EXPECT_EQ(exchange.rooms.size(), static_cast<std::size_t>(exchangeAttempts));
    EXPECT_EQ(exchange.rooms.back(), 70'000u);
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

} // namespace
