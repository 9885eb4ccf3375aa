#pragma once

#include "kernel/failure.hpp"
#include "kernel/queries/route.hpp"

#include <vector>

// The IPv4 routes of the main table of the calling thread's current namespace, in the
// kernel's order. The kernel dumps every table; the others are dropped here.
[[nodiscard]] Result<std::vector<RouteRecord>> listIPv4Routes();
