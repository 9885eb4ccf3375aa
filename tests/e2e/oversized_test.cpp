// Link messages longer than the room the first receive has: a bridge with hundreds of
// alternative names makes an RTM_NEWLINK of more than 64 KiB, one datagram each. Four such
// bridges of growing length, in the kernel's order, need the link dump asked again; strace
// shows how often, and with how much room each time.
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

// br0 (484 names, no alias) shares its datagram with lo; br1 (496 names, no alias), br2
// (496 names, an alias of 100 bytes) and br3 (495 names, an alias of 255 bytes) have one each.
// Each datagram is a little longer than the one before, so a room grown only to the length of
// the datagram that was cut would be cut again by the next. Each name is 127 bytes, the most
// an alternative name may have; one `ip -batch` per bridge adds them.
constexpr const char* kBridges = R"sh(
set -e
bridge() {
    ip link add "$1" address "$2" type bridge
    [ "$4" = 0 ] || ip link set "$1" alias "$(printf "%0$4d" 0)"
    i=0
    while [ "$i" -lt "$3" ]; do
        printf 'link property add dev %s altname %s-%0123d\n' "$1" "$1" "$i"
        i=$((i + 1))
    done >/run/batch
    ip -batch /run/batch
}
bridge br0 02:00:00:00:01:00 484 0
bridge br1 02:00:00:00:01:01 496 0
bridge br2 02:00:00:00:01:02 496 100
bridge br3 02:00:00:00:01:03 495 255
)sh";

const std::string kReport = "lo   65536 DOWN\n"
                            "\n"
                            "br0  02:00:00:00:01:00 1500 DOWN\n"
                            "\n"
                            "br1  02:00:00:00:01:01 1500 DOWN\n"
                            "\n"
                            "br2  02:00:00:00:01:02 1500 DOWN\n"
                            "\n"
                            "br3  02:00:00:00:01:03 1500 DOWN\n"
                            "\n"
                            "Routes in main namespace:\n"
                            "\n";

constexpr int kGetLink = 0x12;

struct Receive {
    int sequence;
    long room;
    long length; // the datagram's whole length, as MSG_TRUNC makes recvfrom return it
};

std::vector<Receive> receives(const std::vector<TracedCall>& calls) {
    static const std::regex shape(R"(recvfrom\(\d+, .*, (\d+), (MSG_TRUNC|0x20), .*\) = (\d+))");
    std::vector<Receive> found;
    for (const TracedCall& call : calls) {
        std::smatch match;
        if (call.name == "recvfrom" && std::regex_search(call.line, match, shape))
            found.push_back({call.querySequence, std::stol(match[1]), std::stol(match[3])});
    }
    return found;
}

class OversizedDatagrams : public SandboxTest {
protected:
    OversizedDatagrams() : SandboxTest(kTracedByStrace) {}
};

TEST_F(OversizedDatagrams, ManyLongerThanTheRoomPrintTheWholeReportAfterOneRepeat) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    run.setup = kBridges;
    run.leakCheck = false;
    run.wrapper = {strace, "-f",          "-X", "raw",
                   "-o",   "/dev/stderr", "-e", "trace=socket,sendto,recvfrom",
                   "-e",   "signal=none"};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, kReport) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    const std::vector<TracedCall> calls = parseTrace(result.err);
    std::vector<int> linkDumps; // the sequence number of each link dump's request
    for (const TracedCall& call : calls)
        if (call.name == "sendto" && call.queryType == kGetLink)
            linkDumps.push_back(call.querySequence);
    // The first dump met a datagram that did not fit; the one repeat had room for every other.
    ASSERT_EQ(linkDumps.size(), 2u) << result.err;

    const std::vector<Receive> all = receives(calls);
    std::vector<Receive> first, repeat;
    for (const Receive& r : all) {
        if (r.sequence == linkDumps[0]) first.push_back(r);
        if (r.sequence == linkDumps[1]) repeat.push_back(r);
    }
    ASSERT_FALSE(first.empty()) << result.err;
    // The first attempt ends at the first datagram longer than its room.
    EXPECT_EQ(first.back().room, 65536) << result.err;
    EXPECT_GT(first.back().length, 65536) << result.err;
    // The repeat has twice the room, and each of the bridges' datagrams is longer than the one
    // before: a room of only the cut datagram's length would not have held the next.
    ASSERT_EQ(repeat.size(), 5u) << "lo with br0, br1, br2, br3, the end\n" << result.err;
    for (std::size_t i = 0; i < repeat.size(); ++i) {
        EXPECT_EQ(repeat[i].room, 131072) << result.err;
        if (i > 0 && i < 4) {
            EXPECT_GT(repeat[i].length, repeat[i - 1].length) << result.err;
        }
    }
    EXPECT_EQ(repeat[0].length, first.back().length) << result.err;
    // Every query after the link dump starts with the grown room and is asked once.
    for (const Receive& r : all)
        if (r.sequence > linkDumps[1]) {
            EXPECT_EQ(r.room, 131072) << result.err;
        }
}

} // namespace
