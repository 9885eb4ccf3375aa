#pragma once

#include "kernel/failure.hpp"
#include "kernel/queries/link.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The id that a visited namespace gives the starting one, as namespaceIdOf answers: -1 when
// it gives none, no id at all on a kernel without namespace ids, or the query's failure.
using StartingNamespaceId = std::function<Result<std::optional<std::int32_t>>()>;

// Which link of a visited namespace is the peer of the host veth `hostLink`, or nullptr for
// none. The peer is a veth whose parent is the host link, counted in the starting namespace:
// its IFLA_LINK is the host link's index and its IFLA_LINK_NETNSID is the id this namespace
// gives the starting one. In an entry bound to the starting namespace itself (`atHome`) the
// parent is counted where the peer is, so the kernel gives the peer no link namespace id.
// Only on a kernel without namespace ids is the index alone compared.
//
// The id is asked once, and only when some veth away from home has the index: the link dump
// before it has already made the kernel assign one if the peer is here. When it cannot be
// had, no link is taken for the peer and its failure is returned, for the caller to note.
[[nodiscard]] Result<const LinkRecord*> findPeer(const std::vector<LinkRecord>& remoteLinks,
                                                 const LinkRecord& hostLink, bool atHome,
                                                 const StartingNamespaceId& startingNamespaceId);
