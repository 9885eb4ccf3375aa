/*
 * Scans a namespace's links in order and returns the first that qualifies as the host veth's peer.
 * The result points into remoteLinks and is valid only as long as that vector is unchanged.
 */
#include "report/find_peer.hpp"

Result<const LinkRecord*> findPeer(const std::vector<LinkRecord>& remoteLinks,
                                   const LinkRecord& hostLink, bool atHome,
                                   const StartingNamespaceId& startingNamespaceId) {
    // The outer optional records whether the id was asked for yet, the inner one whether the
    // kernel has ids.
    std::optional<Result<std::optional<std::int32_t>>> id;
    for (const LinkRecord& rl : remoteLinks) {
        if (rl.kind != "veth" || rl.parentIndex != static_cast<std::uint32_t>(hostLink.index))
            continue;
        if (atHome) {
            if (!rl.parentNamespaceId) return &rl;
            continue;
        }
        if (!id) id = startingNamespaceId();
        if (!*id) return std::unexpected(id->error());
        const std::optional<std::int32_t> given = **id;
        if (!given) return &rl; // a kernel without namespace ids: the index alone
        // A given id of -1 matches no link, while 0 is a real id.
        if (*given >= 0 && rl.parentNamespaceId == *given) return &rl;
    }
    return nullptr;
}
