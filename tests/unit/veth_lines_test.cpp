/*
 * Checks two kinds of indented report line: an info line made of a text and an optional name, and
 * a peer line made of a namespace entry and a link's name. Both tables go through lineText with
 * styles built from the case's colour level. Whole lines are compared, colour sequences included,
 * so a reset in the wrong place fails a case.
 */
#include "line_text.hpp"
#include "report/veth_lines.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

TEST(InfoLine, ThreeSpacesTextAndName) {
    const struct {
        const char* what;
        std::string_view text;
        // An empty name takes its separating space with it: "Veth interface" is followed directly
        // by the newline.
        std::string_view name;
        // With 256 colours the text uses palette entry 33; with 16 it becomes bright blue, base
        // colour 12, whose code is 90 + (12 - 8) = 94.
        ColorSupport level;
        std::string expected;
    } cases[] = {
        {"no name", "Veth interface", {}, kNone, "   Veth interface\n"},
        {"the directory", "Could not scan netns dir", {}, kNone, "   Could not scan netns dir\n"},
        {"not found",
         "Peer not found — may be deleted or hidden",
         {},
         kNone,
         "   Peer not found \xe2\x80\x94 may be deleted or hidden\n"},
        {"a namespace", "Interfaces in namespace:", "blue", kNone,
         "   Interfaces in namespace: blue\n"},
        {"routes", "Routes in namespace:", "blue", kNone, "   Routes in namespace: blue\n"},
        {"an escaped namespace", "Routes in namespace:", "bl\x9bue", kNone,
         "   Routes in namespace: bl\\x9bue\n"},
        // The text is coloured, the name never.
        {"256 colours", "Interfaces in namespace:", "blue", kIndexed256,
         "   \x1b[38;5;33mInterfaces in namespace:\x1b[0m blue\n"},
        {"16 colours", "Veth interface", {}, kBasic16, "   \x1b[94mVeth interface\x1b[0m\n"},
        {"16 colours, not found",
         "Peer not found — may be deleted or hidden",
         {},
         kBasic16,
         "   \x1b[94mPeer not found \xe2\x80\x94 may be deleted or hidden\x1b[0m\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineText(appendInfoLine, c.text, c.name, buildStyles(c.level)), c.expected)
            << c.what;
}

// A backslash is escaped too, b\lue giving b\x5clue, so a printed escape cannot be confused with
// the same characters in a name.
TEST(PeerLine, EntryAsPeer) {
    const struct {
        const char* what;
        std::string_view entry;
        std::string peer;
        ColorSupport level;
        std::string expected;
    } cases[] = {
        {"plain", "blue", "veth1", kNone, "   Peer in namespace: blue as veth1\n"},
        {"both escaped", "b\\lue", "v\x7f", kNone, "   Peer in namespace: b\\x5clue as v\\x7f\n"},
        {"UTF-8 kept", "gr\xc3\xbcn", "veth1", kNone,
         "   Peer in namespace: gr\xc3\xbcn as veth1\n"},
        // Only the text is in infoStyle; entry and peer are plain.
        {"256 colours", "blue", "veth1", kIndexed256,
         "   \x1b[38;5;33mPeer in namespace:\x1b[0m blue as veth1\n"},
        {"16 colours", "blue", "veth1", kBasic16,
         "   \x1b[94mPeer in namespace:\x1b[0m blue as veth1\n"},
    };
    for (const auto& c : cases) {
        // Only the name is set, as the expected lines show nothing else of the link.
        LinkRecord peer;
        peer.name = c.peer;
        EXPECT_EQ(lineText(appendPeerLine, c.entry, peer, buildStyles(c.level)), c.expected)
            << c.what;
    }
}

} // namespace
