#pragma once

#include "kernel/address_record.hpp"
#include "kernel/failure.hpp"
#include "kernel/link_record.hpp"

#include <vector>

// The IPv4 addresses of one link of the calling thread's current namespace, in the
// kernel's order. The kernel is asked for every IPv4 address and the rest are dropped.
[[nodiscard]] Result<std::vector<AddressRecord>> listIPv4Addresses(const LinkRecord& link);
