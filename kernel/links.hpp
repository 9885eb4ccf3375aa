#pragma once

#include "kernel/failure.hpp"
#include "kernel/queries/link.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <cstdint>
#include <vector>

// Every link of the calling thread's current network namespace, in the kernel's order.
[[nodiscard]] Result<std::vector<LinkRecord>> listLinks();

// The one link with this index in the calling thread's current network namespace.
[[nodiscard]] Result<LinkRecord> linkByIndex(std::uint32_t index);

// Decodes a whole link dump: all or nothing.
[[nodiscard]] Result<std::vector<LinkRecord>> decodeLinks(const PayloadList& payloads);
