#include "report/veth_block.hpp"

#include "kernel/namespaces/namespace_dir.hpp"
#include "kernel/queries/link.hpp"
#include "kernel/queries/namespace_id.hpp"
#include "kernel/queries/route.hpp"
#include "report/completeness.hpp"
#include "report/find_peer.hpp"
#include "report/link_line.hpp"
#include "report/listings.hpp"
#include "report/output.hpp"
#include "report/veth_lines.hpp"

#include <string>
#include <vector>

namespace {

// Printed while the thread is inside the peer's namespace, so every query answers for it.
void printFoundBlock(const std::string& entry, const LinkRecord& peer,
                     const std::vector<LinkRecord>& remoteLinks, const ReportStyles& styles) {
    printLine(appendPeerLine, entry, peer, styles);
    printAddressLines(6, peer, styles);

    printLine(appendInfoLine, "Interfaces in namespace:", entry, styles);
    for (const LinkRecord& intf : remoteLinks) {
        printLine(appendInterfaceLine, intf, styles);
        printAddressLines(8, intf, styles);
    }

    const std::vector<RouteRecord> routes = listed(listIPv4Routes());
    if (routes.empty()) return;
    printLine(appendInfoLine, "Routes in namespace:", entry, styles);
    printRouteLines(5, routes);
}

enum class Visit { NotHere, PeerFound };

// One entry: open, enter, look, close, switch back, in that order.
Result<Visit> visitNamespace(const std::string& entry, const LinkRecord& hostLink,
                             const NamespaceHandle& origNS, const NamespaceScan& scan,
                             const ReportStyles& styles) {
    auto scanned = openNamespaceEntry(scan, entry);
    if (!scanned) {
        noteFailure(Query::NamedNamespace, scanned.error());
        return Visit::NotHere;
    }
    NamespaceHandle& nsHandle = scanned->handle;
    // An entry may be bound to the starting namespace itself, whose peers findPeer tells apart.
    const bool atHome = scanned->identity == scan.home;
    if (auto entered = enterNamespace(nsHandle); !entered) {
        noteFailure(Query::NamedNamespace, entered.error());
        (void)closeNamespace(nsHandle);
        return Visit::NotHere;
    }

    Visit visit = Visit::NotHere;
    // A failed listing holds no peer: findPeer over no links finds none and asks nothing.
    const std::vector<LinkRecord> remoteLinks = listed(listLinks());
    auto peer =
        findPeer(remoteLinks, hostLink, atHome, [&origNS] { return namespaceIdOf(origNS); });
    if (!peer) {
        noteFailure(Query::NamespaceId, peer.error());
    } else if (*peer) {
        printFoundBlock(entry, **peer, remoteLinks, styles);
        visit = Visit::PeerFound;
    }

    (void)closeNamespace(nsHandle);
    if (auto back = enterNamespace(origNS); !back) return std::unexpected(back.error());
    return visit;
}

// Every entry in byte order until one holds the peer; whether one did. A scan that cannot
// start could open no entry, so each would be skipped; completeness decides what that costs.
Result<bool> scanEntries(const std::vector<std::string>& entries, const LinkRecord& hostLink,
                         const NamespaceHandle& origNS, const ReportStyles& styles) {
    const auto scan = startNamespaceScan(origNS);
    if (!scan) {
        noteFailure(Query::NamedNamespace, scan.error());
        return false;
    }
    for (const std::string& entry : entries) {
        auto visit = visitNamespace(entry, hostLink, origNS, *scan, styles);
        if (!visit) return std::unexpected(visit.error());
        if (*visit == Visit::PeerFound) return true;
    }
    return false;
}

} // namespace

Result<void> searchVethPeer(const LinkRecord& hostLink, const NamespaceHandle& origNS,
                            const ReportStyles& styles) {
    // The lines without a name after their text.
    auto printInfo = [&](std::string_view text) {
        printLine(appendInfoLine, text, std::string_view{}, styles);
    };
    printInfo("Veth interface");
    bool peerFound = false;
    // A directory that cannot be listed is said in the block; whether that lost a peer is for
    // completeness to decide (a missing directory, the usual state of a host, loses none).
    if (auto entries = listNamespaceEntries(namedNamespaceDirectory)) {
        if (!entries->empty()) {
            auto found = scanEntries(*entries, hostLink, origNS, styles);
            if (!found) return std::unexpected(found.error());
            peerFound = *found;
        }
    } else {
        noteFailure(Query::NamedNamespace, entries.error());
        printInfo("Could not scan netns dir");
    }
    if (!peerFound) printInfo("Peer not found — may be deleted or hidden");
    return {};
}
