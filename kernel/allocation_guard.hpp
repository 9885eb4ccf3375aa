#pragma once

#include "kernel/failure.hpp"

#include <cerrno>
#include <new>

// Runs one query so that an allocation failing inside it fails the query, with the text of
// ENOMEM, instead of leaving it as an exception. By the time the handler runs, the unwinding
// has given back what the query held, so the failure's own few bytes can be had.
template <class Query> [[nodiscard]] auto guardAllocation(Query query) -> decltype(query()) {
    try {
        return query();
    } catch (const std::bad_alloc&) {
        return systemFailure(ENOMEM);
    }
}
