#pragma once

#include "kernel/failure.hpp"
#include "kernel/namespaces/namespace_handle.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <cstdint>
#include <optional>

// The id that the calling thread's current namespace gives the namespace of `other`:
// NETNSA_NSID_NOT_ASSIGNED (-1) when it gives none, and no id at all when the kernel cannot
// say (it predates namespace ids).
[[nodiscard]] Result<std::optional<std::int32_t>> namespaceIdOf(const NamespaceHandle& other);

// What the exchange of that query gave: a kernel without namespace ids has no handler for
// RTM_GETNSID, and rtnetlink answers a message type without one with EOPNOTSUPP. Every
// other failure stays a failure.
[[nodiscard]] Result<std::optional<std::int32_t>>
namespaceIdFromReply(const Result<PayloadList>& reply);

// Decodes an RTM_NEWNSID payload: rtgenmsg, then NETNSA_NSID.
[[nodiscard]] Result<std::int32_t> decodeNamespaceId(Bytes payload);
