#pragma once

#include "kernel/failure.hpp"

#include <algorithm>
#include <cstddef>

// How many exchanges one query may make in all. A dump that a change of the table
// interrupted is asked again from the start, since its replies cannot be pieced together.
// Three leaves almost no report incomplete at the change rates a host sees, and more attempts
// made one right after another do not outlast the bursts that are left (the measurements are
// in bench/README.md, "How many attempts").
inline constexpr int exchangeAttempts = 3;

// Runs `attempt`, one whole exchange given the room to receive each datagram in, and makes
// it again while it fails because the dump was interrupted or because a datagram was longer
// than that room (the room then grows to hold it). Any other outcome is final, and so is the
// last attempt's. `room` is the caller's, so that a query after this one starts with the
// room it needs.
template <class Attempt>
[[nodiscard]] auto attemptWhileRepeatable(Attempt attempt, std::size_t& room)
    -> decltype(attempt(room)) {
    auto outcome = attempt(room); // the one result, returned in place
    for (int made = 1; !outcome && made < exchangeAttempts; ++made) {
        const Failure& failure = outcome.error();
        if (failure.kind == FailureKind::Truncated)
            room = std::max(room, failure.datagramLength);
        else if (failure.kind != FailureKind::Interrupted)
            break;
        outcome = attempt(room);
    }
    return outcome;
}
