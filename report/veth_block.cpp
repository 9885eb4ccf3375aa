#include "report/veth_block.hpp"

#include "kernel/namespaces/namespace_dir.hpp"
#include "kernel/queries/link.hpp"
#include "kernel/queries/namespace_id.hpp"
#include "kernel/queries/route.hpp"
#include "report/address_lines.hpp"
#include "report/completeness.hpp"
#include "report/find_peer.hpp"
#include "report/output.hpp"
#include "report/printable_name.hpp"
#include "report/route_lines.hpp"
#include "report/state_word.hpp"
#include "term/render.hpp"

#include <optional>
#include <string>
#include <vector>

namespace {

// A literal, not a std::string, so that nothing is built (and nothing can throw) before main.
constexpr char netnsDir[] = "/var/run/netns/";

void printInfoLine(std::string_view text, const ReportStyles& styles, std::string_view name = {}) {
    print("   ");
    print(render(styles.infoStyle, text));
    if (!name.empty()) {
        print(" ");
        print(printableName(name));
    }
    print("\n");
}

// Printed while the thread is inside the peer's namespace, so every query answers for it.
void printFoundBlock(const std::string& entry, const LinkRecord& peer,
                     const std::vector<LinkRecord>& remoteLinks, const ReportStyles& styles) {
    print("   ");
    print(render(styles.infoStyle, "Peer in namespace:"));
    print(" ");
    print(printableName(entry));
    print(" as ");
    print(printableName(peer.name));
    print("\n");
    printAddressLines(6, peer, styles);

    printInfoLine("Interfaces in namespace:", styles, entry);
    for (const LinkRecord& intf : remoteLinks) {
        print("     ");
        print(render(styles.headerStyle, printableName(intf.name)));
        print(" ");
        print(stateWord(intf.flags, styles));
        print("\n");
        printAddressLines(8, intf, styles);
    }

    auto routes = listIPv4Routes();
    if (!routes) {
        noteFailure(Query::Listing, routes.error());
        return;
    }
    if (routes->empty()) return;
    printInfoLine("Routes in namespace:", styles, entry);
    for (const RouteRecord& route : *routes)
        printRouteLine(5, route);
}

enum class Visit { NotHere, PeerFound };

// One entry: open, enter, look, close, switch back, in that order.
Result<Visit> visitNamespace(const std::string& entry, const LinkRecord& hostLink,
                             const NamespaceHandle& origNS, const NamespaceScan& scan,
                             const ReportStyles& styles) {
    auto scanned = namespaceFromPath(netnsDir + entry, scan);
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
    if (auto remoteLinks = listLinks()) {
        auto peer =
            findPeer(*remoteLinks, hostLink, atHome, [&origNS] { return namespaceIdOf(origNS); });
        if (!peer) {
            noteFailure(Query::NamespaceId, peer.error());
        } else if (*peer) {
            printFoundBlock(entry, **peer, *remoteLinks, styles);
            visit = Visit::PeerFound;
        }
    } else {
        noteFailure(Query::Listing, remoteLinks.error());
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
    printInfoLine("Veth interface", styles);
    bool peerFound = false;
    if (auto entries = listNamespaceEntries(netnsDir)) {
        if (!entries->empty()) {
            auto found = scanEntries(*entries, hostLink, origNS, styles);
            if (!found) return std::unexpected(found.error());
            peerFound = *found;
        }
    } else {
        printInfoLine("Could not scan netns dir", styles);
    }
    if (!peerFound) printInfoLine("Peer not found — may be deleted or hidden", styles);
    return {};
}
