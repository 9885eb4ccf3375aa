#pragma once

#include "kernel/failure.hpp"
#include "kernel/namespaces/namespace_handle.hpp"
#include "kernel/queries/link.hpp"
#include "term/styles.hpp"

// Prints the veth block of a host veth: which named namespace holds its peer and what that
// namespace holds, or that the peer was not found. Every visit ends back in origNS; if that
// switch back fails, the search stops at once and returns its failure, since nothing asked
// afterwards would describe the starting namespace.
[[nodiscard]] Result<void> searchVethPeer(const LinkRecord& hostLink, const NamespaceHandle& origNS,
                                          const ReportStyles& styles);
