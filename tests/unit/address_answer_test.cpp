// Where the kernel's walks of an address list met, and when two answers confirm each other.
// The lists are a link's addresses as `ip -batch` makes them: 10.9.0.N/32 on the bridge
// `many` (index 7), or in a dump of every link, beside lo's 127.0.0.1/8 (index 1) and an
// address of index 3. A changing address is 10.9.0.99.
#include "fixture_bytes.hpp"
#include "kernel/queries/address_answer.hpp"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace fixture;

constexpr std::uint32_t many = 7;
// The rooms of a machine with 4 KiB pages.
const DumpRooms rooms = dumpRoomsForPage(4096);

// `ip addr add 10.9.0.N/32 dev many`, or the same address of another link.
ByteVector address(std::uint8_t last, std::uint32_t index = many, std::uint8_t prefix = 32) {
    const ByteVector value = bytes({10, 9, 0, last});
    return concat({ifaddr(AF_INET, prefix, index), attr(IFA_ADDRESS, value), attr(IFA_LOCAL, value),
                   attr(IFA_LABEL, cString("many"))});
}

// One answer's datagrams, each a list of payloads; a datagram's length is made up from a
// short one unless the case names it.
struct Datagram {
    std::vector<ByteVector> payloads;
    std::size_t length = 1000;
};

// `fresh`: the answer to a socket's first ask, whose first datagram is built in the first room.
Result<AddressAnswer> answer(const std::vector<Datagram>& datagrams, bool fresh = true) {
    PayloadList payloads;
    std::vector<DatagramRecords> seen;
    for (const Datagram& datagram : datagrams) {
        for (const ByteVector& payload : datagram.payloads)
            payloads.append(view(payload));
        if (!datagram.payloads.empty()) seen.push_back({payloads.size(), datagram.length});
    }
    return answerOf(payloads, seen, many, lastDatagramRoom(rooms, fresh, seen.size()));
}

// The addresses 10.9.0.first .. last.
std::vector<ByteVector> run(std::uint8_t first, std::uint8_t last) {
    std::vector<ByteVector> out;
    for (int n = first; n <= last; ++n)
        out.push_back(address(static_cast<std::uint8_t>(n)));
    return out;
}

std::vector<ByteVector> join(std::vector<ByteVector> a, const std::vector<ByteVector>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DumpRooms, APageLessWhatTheKernelKeepsThenThirtyTwoKibibytes) {
    EXPECT_EQ(rooms.first, 3776u);
    EXPECT_EQ(rooms.largest, 32448u);
    // Pages of 64 KiB: the first room is 8 KiB.
    EXPECT_EQ(dumpRoomsForPage(65536).first, 7872u);
    // The kernel's datagrams as measured: 49 addresses of 76 bytes left no room for a 50th,
    // 48 did; 426 filled the large room.
    EXPECT_TRUE(mayBeFull(49 * 76, rooms.first));
    EXPECT_FALSE(mayBeFull(48 * 76, rooms.first));
    EXPECT_TRUE(mayBeFull(426 * 76, rooms.largest));
    EXPECT_FALSE(mayBeFull(425 * 76, rooms.largest));
    // The same 49 in the large room had room to spare.
    EXPECT_FALSE(mayBeFull(49 * 76, rooms.largest));
    // Only a fresh socket's only datagram was built in the first room.
    EXPECT_EQ(lastDatagramRoom(rooms, true, 1), rooms.first);
    EXPECT_EQ(lastDatagramRoom(rooms, true, 2), rooms.largest);
    EXPECT_EQ(lastDatagramRoom(rooms, false, 1), rooms.largest);
}

TEST(AnswerOf, TheWalksMetWhereTheDatagramsWereCut) {
    const ByteVector lo = address(1, 1, 8);
    const ByteVector other = address(3, 3);
    const struct {
        const char* what;
        std::vector<Datagram> datagrams;
        std::vector<std::size_t> cuts;
        bool fresh = true;
    } cases[] = {
        {"one datagram with room to spare", {{run(1, 20)}}, {}},
        {"no addresses", {}, {}},
        {"one full datagram: the walk after it may have skipped the rest",
         {{run(1, 49), 49 * 76}},
         {49}},
        {"a primed socket's one datagram, as long as a full first room",
         {{run(1, 49), 49 * 76}},
         {},
         false},
        {"two datagrams", {{run(1, 49), 49 * 76}, {run(50, 60)}}, {49}},
        {"a fresh socket's last datagram as long as a full first room, built in the large one",
         {{run(1, 49), 3724}, {run(50, 98), 3724}},
         {49}},
        {"three, the last full",
         {{run(1, 49), 3724}, {run(50, 90)}, {run(91, 95), 32400}},
         {49, 90, 95}},
        // A dump of every link: only where the walks met beside the link's records counts.
        {"every link, cut inside the link's records",
         {{join({lo}, run(1, 10))}, {join(run(11, 20), {other})}},
         {10}},
        {"every link, cut just before them", {{{lo}}, {join(run(1, 5), {other})}}, {0}},
        {"every link, cut just after them", {{join({lo}, run(1, 5))}, {{other}}}, {5}},
        {"every link, cut among the others'", {{{lo}}, {{other}}, {join(run(1, 5), {other})}}, {0}},
        {"every link, cut far from them",
         {{{lo, other}}, {join(join({other}, run(1, 5)), {other})}},
         {}},
    };
    for (const auto& c : cases) {
        auto got = answer(c.datagrams, c.fresh);
        ASSERT_TRUE(got) << c.what << ": " << got.error().text;
        EXPECT_EQ(got->cuts, c.cuts) << c.what;
    }
    auto broken = answer({{{address(1), firstBytes(address(2), 6)}}});
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text, "invalid argument");
}

// Two answers to the same list, the first from a fresh socket (a first walk of 3
// addresses here), the second from a primed one (a first walk of 5). 10.9.0.99 comes and
// goes before the stable addresses 1..6; where it changed between two walks, the record at
// that meeting was skipped or repeated.
TEST(Confirms, OnlyTheSameRecordsCutAtOtherPlaces) {
    const std::vector<ByteVector> whole = run(1, 6);
    const struct {
        const char* what;
        std::vector<Datagram> first;
        std::vector<Datagram> second;
        bool confirmed;
    } cases[] = {
        {"both whole", {{run(1, 3)}, {run(4, 6)}}, {{run(1, 5)}, {run(6, 6)}}, true},
        {"both whole with the change",
         {{{address(99), address(1), address(2)}}, {run(3, 6)}},
         {{join({address(99)}, run(1, 4))}, {run(5, 6)}},
         true},
        {"a skip in the first",
         {{{address(99), address(1), address(2)}}, {run(4, 6)}},
         {{run(1, 5)}, {run(6, 6)}},
         false},
        {"a repeat in the first",
         {{run(1, 3)}, {run(3, 6)}},
         {{join({address(99)}, run(1, 4))}, {run(5, 6)}},
         false},
        {"a skip in the second", {{run(1, 3)}, {run(4, 6)}}, {{run(1, 5)}, {}}, false},
        {"a repeat in the second", {{run(1, 3)}, {run(4, 6)}}, {{run(1, 5)}, {run(5, 6)}}, false},
        {"a skip in each, at their own cuts",
         {{{address(99), address(1), address(2)}}, {run(4, 6)}},
         {{join({address(99)}, run(1, 4))}, {run(6, 6)}},
         false},
        {"the same skip at the same cut",
         {{{address(99), address(1), address(2)}}, {run(4, 6)}},
         {{{address(99), address(1), address(2)}}, {run(4, 6)}},
         false},
        {"the same records at the same cut",
         {{run(1, 3)}, {run(4, 6)}},
         {{run(1, 3)}, {run(4, 6)}},
         false},
        {"another prefix length",
         {{run(1, 3)}, {run(4, 6)}},
         {{join(run(1, 4), {address(5, many, 24)})}, {run(6, 6)}},
         false},
        {"the second in one datagram", {{run(1, 3)}, {run(4, 6)}}, {{whole}}, true},
        {"the first's only walk may have been full, the second's had room",
         {{run(1, 6), 3724}},
         {{run(1, 6), 3724}},
         true},
        {"the first's last walk may have been full",
         {{run(1, 3)}, {run(4, 6), 32440}},
         {{run(1, 5)}, {run(6, 6), 32440}},
         false},
    };
    for (const auto& c : cases) {
        auto first = answer(c.first);
        auto second = answer(c.second, false);
        ASSERT_TRUE(first && second) << c.what;
        EXPECT_EQ(confirms(*first, *second), c.confirmed) << c.what;
        EXPECT_EQ(confirms(*second, *first), c.confirmed) << c.what;
    }
}

} // namespace
