#pragma once

#include "kernel/failure.hpp"

#include <algorithm>
#include <cstddef>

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
