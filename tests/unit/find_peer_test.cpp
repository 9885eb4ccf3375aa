/*
 * Checks which link of a visited namespace findPeer takes as the other end of the host's veth.
 * Each case hands it a list of links, the host link, whether the visited namespace is the starting
 * one, and a callback that yields the starting namespace's id there. The callback counts its
 * calls, so the cases pin both the link chosen and when the id is asked for. Three outcomes are
 * told apart: an error, a null pointer for no peer, and a pointer to the link.
 */
#include "kernel/queries/namespace_id.hpp"
#include "report/completeness.hpp"
#include "report/find_peer.hpp"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The host veth: index 7 in the starting namespace.
LinkRecord hostVeth() {
    LinkRecord link;
    link.name = "veth0";
    link.index = 7;
    link.kind = "veth";
    return link;
}

// A link of the visited namespace. Its own index keeps the default, as the cases turn on kind,
// parentIndex and parentNamespaceId; an empty parentNamespaceId is what a link without
// IFLA_LINK_NETNSID decodes to.
LinkRecord remote(std::string name, std::optional<std::string> kind, std::uint32_t parentIndex,
                  std::optional<std::int32_t> parentNamespaceId) {
    LinkRecord link;
    link.name = std::move(name);
    link.kind = std::move(kind);
    link.parentIndex = parentIndex;
    link.parentNamespaceId = parentNamespaceId;
    return link;
}

const Failure kLookupFailed{"no buffer space available", FailureKind::System, ENOBUFS};

struct PeerCase {
    const char* name;
    std::vector<LinkRecord> remoteLinks;
    bool atHome;
    // What the visited namespace answers for the starting namespace's id.
    Result<std::optional<std::int32_t>> startingId;
    const char* expectedPeer; // nullptr: no peer
    bool expectFailure;
    // 0 at home, and 0 when no veth has parent index 7; otherwise 1, even with two candidates,
    // since one answer serves the whole list.
    int expectedLookups;
};

TEST(FindPeer, TheVethWhoseParentIsTheHostLinkCountedInTheStartingNamespace) {
    const LinkRecord lo = remote("lo", std::nullopt, 0, std::nullopt);
    // In the case with id 0, the decoy (parent 7, id 5) is passed over and veth1 (parent 7, id 0)
    // is taken: 0 is an ordinary id and must not be read as absent.
    const PeerCase cases[] = {
        {"peer at home: the index and no link namespace id",
         {lo, remote("veth1", "veth", 7, std::nullopt)},
         true,
         0,
         "veth1",
         false,
         0},
        {"at home a veth of the right index with an id has its parent elsewhere",
         {remote("veth9", "veth", 7, 2), remote("veth1", "veth", 7, std::nullopt)},
         true,
         0,
         "veth1",
         false,
         0},
        {"at home only veths with an id: none",
         {remote("veth9", "veth", 7, 2)},
         true,
         0,
         nullptr,
         false,
         0},
        {"matching id", {lo, remote("veth1", "veth", 7, 3)}, false, 3, "veth1", false, 1},
        {"matching id 0 after a decoy with another id",
         {remote("decoy", "veth", 7, 5), remote("veth1", "veth", 7, 0)},
         false,
         0,
         "veth1",
         false,
         1},
        {"an id for another namespace",
         {remote("veth1", "veth", 7, 4)},
         false,
         3,
         nullptr,
         false,
         1},
        {"a decoy of the right index without an id, outside home",
         {remote("decoy", "veth", 7, std::nullopt)},
         false,
         3,
         nullptr,
         false,
         1},
        {"the starting namespace has no id here (-1): no veth with an id matches",
         {remote("veth1", "veth", 7, 4), remote("decoy", "veth", 7, std::nullopt)},
         false,
         -1,
         nullptr,
         false,
         1},
        {"a kernel without ids (RTM_GETNSID answered EOPNOTSUPP): the index alone",
         {lo, remote("veth1", "veth", 7, std::nullopt)},
         false,
         namespaceIdFromReply(std::unexpected(
             Failure{"operation not supported", FailureKind::KernelReply, EOPNOTSUPP})),
         "veth1",
         false,
         1},
        {"wrong index or kind never asks the id",
         {remote("veth2", "veth", 8, 3), remote("tun0", "tun", 7, 3),
          remote("nokind", std::nullopt, 7, 3)},
         false,
         3,
         nullptr,
         false,
         0},
        {"a lookup that failed takes no peer",
         {remote("veth1", "veth", 7, 3), remote("veth2", "veth", 7, 3)},
         false,
         std::unexpected(kLookupFailed),
         nullptr,
         true,
         1},
    };
    for (const PeerCase& c : cases) {
        int lookups = 0;
        // A callback lets findPeer put off the question until a candidate needs it. The count is
        // captured by reference so that it can be read after the call.
        auto peer = findPeer(c.remoteLinks, hostVeth(), c.atHome, [&] {
            ++lookups;
            return c.startingId;
        });
        EXPECT_EQ(lookups, c.expectedLookups) << c.name;
        if (c.expectFailure) {
            ASSERT_FALSE(peer) << c.name;
            EXPECT_EQ(peer.error().text, kLookupFailed.text) << c.name;
            // What the veth block does with it: the report is then incomplete.
            EXPECT_TRUE(leavesReportIncomplete(Query::NamespaceId, peer.error())) << c.name;
            continue;
        }
        ASSERT_TRUE(peer) << c.name << ": " << peer.error().text;
        if (c.expectedPeer == nullptr) {
            // The streamed message is evaluated only when the check fails, that is when *peer is
            // not null, so reading its name here never follows a null pointer.
            EXPECT_EQ(*peer, nullptr) << c.name << ": took " << (*peer)->name;
        } else {
            ASSERT_NE(*peer, nullptr) << c.name;
            EXPECT_EQ((*peer)->name, c.expectedPeer) << c.name;
        }
    }
}

} // namespace
