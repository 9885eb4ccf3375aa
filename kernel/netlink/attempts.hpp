#pragma once

#include "kernel/failure.hpp"

#include <algorithm>
#include <cstddef>

// How many exchanges one query may make in all. A dump that a change of the table
// interrupted is asked again from the start, since its replies cannot be pieced together.
// Measured over 300 links while another link's address changed at a steady rate (a report
// then makes 302 dumps), the reports left incomplete at 10, 100 and 1000 changes/s were 7%,
// 63% and 97% with one attempt; 0%, 0.3% and 32% with two; 0%, 0% and 3% with three. Beyond
// three the figures at 1000/s followed the load of the machine more than the count (5.6%
// with four, 0.8% with five): the changes that are left come in bursts that attempts made
// one right after another do not outlast, and each attempt repeats the whole dump.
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
