#pragma once

#include "kernel/queries/address.hpp"
#include "kernel/failure.hpp"
#include "kernel/queries/link.hpp"

#include <vector>

// The IPv4 addresses of one link of the calling thread's current namespace, in the
// kernel's order. The kernel is asked for every IPv4 address and the rest are dropped.
[[nodiscard]] Result<std::vector<AddressRecord>> listIPv4Addresses(const LinkRecord& link);
