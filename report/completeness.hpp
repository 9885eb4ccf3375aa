#pragma once

#include "kernel/failure.hpp"

// Whether the report left out something the kernel would have told. The report goes on
// after such a loss and prints no line for it; the run then ends with status 1.

// What a failed query was asked for.
enum class Query {
    Listing,          // links, addresses or routes: its lines are left out
    LinkLookup,       // the device of a route line: the line loses its device piece
    LinkLookupOfNone, // the same, for a route that names no device (index 0)
    NamespaceId,      // whether a veth's other end is in the starting namespace
    // The named namespaces: listing their directory, starting their scan (checking the
    // starting namespace, opening /proc/self/fd), and opening, checking or entering one of
    // them. Each hides a peer.
    NamedNamespace,
};

// Decides, for every query of the report in this one place, whether its failure makes the
// report incomplete.
[[nodiscard]] bool leavesReportIncomplete(Query query, const Failure& failure);

// Marks the report incomplete when the failure does so.
void noteFailure(Query query, const Failure& failure);

[[nodiscard]] bool reportIncomplete();
