#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

// How many exchanges one query may make for dumps that a change of the table interrupted. Such
// a dump is asked again from the start, since its replies cannot be pieced together. Three
// leaves almost no report incomplete at the change rates a host sees, and more attempts made
// one right after another do not outlast the bursts that are left (the measurements are in
// bench/README.md, "How many attempts").
inline constexpr int exchangeAttempts = 3;

// The most room a datagram is ever received in. The kernel builds each rtnetlink datagram in
// one buffer from its general allocator, which gives at most 4 MiB at once (order-10 pages
// of 4 KiB), so no datagram it sends is longer; a longer length can only be a fault.
inline constexpr std::size_t maximumReceiveRoom = std::size_t{4} << 20;

// The room for the next attempt after a datagram of `datagramLength` did not fit in `room`:
// at least twice as much, so that a dump of many long datagrams of growing length needs only
// a few repeats, and never more than maximumReceiveRoom. Zero when no larger room can hold it.
[[nodiscard]] constexpr std::size_t grownReceiveRoom(std::size_t room, std::size_t datagramLength) {
    if (datagramLength > maximumReceiveRoom || room >= maximumReceiveRoom) return 0;
    return std::min(std::max(room * 2, datagramLength), maximumReceiveRoom);
}

// Runs `attempt`, one whole exchange given the room to receive each datagram in, and makes
// it again while it fails because the dump was interrupted (exchangeAttempts in all) or
// because a datagram was longer than that room. A datagram that did not fit uses up no
// attempt: the room grows (grownReceiveRoom) until the datagram fits or the room is at its
// bound, so those repeats end too. Any other outcome is final, and so is the last attempt's.
// `room` is the caller's, so that a query after this one starts with the room it needs.
template <class Attempt>
[[nodiscard]] auto attemptWhileRepeatable(Attempt attempt, std::size_t& room)
    -> decltype(attempt(room)) {
    auto outcome = attempt(room); // the one result, returned in place
    for (int made = 1; !outcome;) {
        const Failure& failure = outcome.error();
        if (failure.kind == FailureKind::Truncated) {
            const std::size_t grown = grownReceiveRoom(room, failure.datagramLength);
            if (grown <= room) break;
            room = grown;
        } else if (failure.kind != FailureKind::Interrupted || made++ >= exchangeAttempts) {
            break;
        }
        outcome = attempt(room);
    }
    return outcome;
}

// The same records, in the same order, byte for byte.
[[nodiscard]] inline bool samePayloads(const PayloadList& a, const PayloadList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!std::ranges::equal(a[i], b[i])) return false;
    return true;
}

// The slow path of attemptUntilConfirmed, for an `answer` that came unconfirmed: asks again
// until it stands or counts as interrupted, leaving the outcome in `answer`.
template <class Exchange>
[[gnu::noinline]] void confirmAnswer(Result<PayloadList>& answer,
                                     std::optional<PayloadList>& previous, Exchange& exchange,
                                     std::size_t room) {
    if (!previous) {
        // The first unconfirmed answer has nothing to be compared with yet: asking again is
        // part of the same attempt.
        previous = std::move(*answer);
        bool unconfirmed = false;
        answer = exchange(room, unconfirmed);
        if (!answer || !unconfirmed) return;
    }
    if (samePayloads(*previous, *answer)) return;
    previous = std::move(*answer);
    answer = interruptedDump();
}

// Runs `exchange` (one whole exchange given the receive room and a flag it sets when its
// replies are unconfirmed, see needsSecondAsk) under the rules of attemptWhileRepeatable, and
// asks again for an unconfirmed answer: it stands when the next ask gives the same records,
// and differing answers count as an interrupted dump, each compared with the one before it.
// So an answer in one datagram costs nothing more, one in several costs one more exchange,
// and a list that keeps changing fails as interrupted after the attempts run out.
template <class Exchange>
[[nodiscard]] Result<PayloadList> attemptUntilConfirmed(Exchange exchange, std::size_t& room) {
    std::optional<PayloadList> previous; // the last unconfirmed answer
    return attemptWhileRepeatable(
        [&](std::size_t attemptRoom) {
            // One result, returned in place on every path: the common one copies nothing.
            bool unconfirmed = false;
            Result<PayloadList> answer = exchange(attemptRoom, unconfirmed);
            if (answer && unconfirmed) [[unlikely]]
                confirmAnswer(answer, previous, exchange, attemptRoom);
            return answer;
        },
        room);
}
