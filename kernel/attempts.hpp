#pragma once

#include "kernel/failure.hpp"

#include <algorithm>
#include <cstddef>

// How many exchanges one query may make in all. A dump that a change of the table
// interrupted is asked again from the start, since its replies cannot be pieced together;
// under a steady churn of address changes, three attempts leave a dump interrupted in about
// one report in ten thousand.
inline constexpr int exchangeAttempts = 3;

// Runs `attempt`, one whole exchange given the room to receive each datagram in, and makes
// it again while it fails because the dump was interrupted or because a datagram was longer
// than that room (the room then grows to hold it). Any other outcome is final, and so is the
// last attempt's. `room` is the caller's, so that a query after this one starts with the
// room it needs.
template <class Attempt>
[[nodiscard]] auto attemptWhileRepeatable(Attempt attempt, std::size_t& room)
    -> decltype(attempt(room)) {
    for (int made = 1;; ++made) {
        auto outcome = attempt(room);
        if (outcome || made == exchangeAttempts) return outcome;
        const Failure& failure = outcome.error();
        if (failure.kind == FailureKind::Truncated)
            room = std::max(room, failure.datagramLength);
        else if (failure.kind != FailureKind::Interrupted)
            return outcome;
    }
}
