#pragma once

#include "kernel/failure.hpp"

#include <cerrno>
#include <new>

// Throwing std::bad_alloc itself takes memory: the C++ runtime allocates the exception, and
// its emergency pool for that is allocated before main, so a run that starts short of memory
// has none. Where nothing is left, the runtime ends the process instead of throwing. So a
// little memory is set aside, and a new-handler gives it back just before it throws; run
// first in main. False when even that much cannot be had: no allocation failure could then
// be reported, and the run must end at once, with status 1. Run again once a failure has
// been caught, to set the memory aside anew (it stays given back if it cannot be had).
[[nodiscard]] bool setAsideMemoryForFailures() noexcept;

// For an allocation made without operator new (realloc, say) that failed: gives the memory
// set aside back and throws std::bad_alloc, as operator new does.
[[noreturn]] void allocationFailed();

// Runs one query so that an allocation failing inside it fails the query, with the text of
// ENOMEM, instead of leaving it as an exception. By the time the handler runs, the unwinding
// has given back what the query held, so the memory for the next failure and the failure's
// own few bytes can be had.
template <class Query> [[nodiscard]] auto guardAllocation(Query query) -> decltype(query()) {
    try {
        return query();
    } catch (const std::bad_alloc&) {
        (void)setAsideMemoryForFailures();
        return systemFailure(ENOMEM);
    }
}
