#pragma once

#include "kernel/bytes.hpp"
#include "kernel/failure.hpp"
#include "kernel/namespace_handle.hpp"

#include <cstdint>

// The id that the calling thread's current namespace gives the namespace of `other`;
// NETNSA_NSID_NOT_ASSIGNED (-1) when it gives none.
[[nodiscard]] Result<std::int32_t> namespaceIdOf(const NamespaceHandle& other);

// Decodes an RTM_NEWNSID payload: rtgenmsg, then NETNSA_NSID.
[[nodiscard]] Result<std::int32_t> decodeNamespaceId(Bytes payload);
