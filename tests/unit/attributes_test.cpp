// The attribute walk on its own: the one place where attribute bounds are checked. The
// decoders' tests keep what is theirs (their headers, their values' sizes, nested lists).
#include "fixture_bytes.hpp"
#include "kernel/netlink/attributes.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fixture;

// A walk: the type and value size of every attribute visited, or the failure's text.
struct Walked {
    std::vector<std::pair<std::uint16_t, std::size_t>> visited;
    std::string failure;
    friend bool operator==(const Walked&, const Walked&) = default;
};

void PrintTo(const Walked& walked, std::ostream* os) {
    for (const auto& [type, size] : walked.visited)
        *os << type << ":" << size << " ";
    *os << "'" << walked.failure << "'";
}

Walked walk(const ByteVector& list) {
    Walked walked;
    auto result = forEachAttribute(view(list), [&](const Attribute& attribute) {
        walked.visited.emplace_back(attribute.type, attribute.value.size());
    });
    if (!result) walked.failure = result.error().text;
    return walked;
}

const ByteVector kTwo = concat({attr(1, u32(7)), attr(2, bytes({1, 2, 3}))});

TEST(ForEachAttribute, VisitsEachAttributeWithinItsBounds) {
    const std::string bad = "invalid argument";
    const struct {
        const char* what;
        ByteVector list;
        Walked expected;
    } cases[] = {
        {"no attributes", {}, {{}, ""}},
        {"two in order, the second padded", kTwo, {{{1, 4}, {2, 3}}, ""}},
        {"an empty value", attr(3, {}), {{{3, 0}}, ""}},
        // The last attribute need not carry its padding.
        {"the last one unpadded", truncated(kTwo, 1), {{{1, 4}, {2, 3}}, ""}},
        // The nested and byte-order bits are cleared from the type.
        {"nested bit", attr(0x8000 | 5, u32(0)), {{{5, 4}}, ""}},
        {"byte-order bit", attr(0x4000 | 6, u32(0)), {{{6, 4}}, ""}},
        // Fewer than four bytes left: no header to read. What came before was visited.
        {"one byte left", withTrailing(kTwo, bytes({0})), {{{1, 4}, {2, 3}}, bad}},
        {"three bytes left", withTrailing(kTwo, bytes({0, 0, 0})), {{{1, 4}, {2, 3}}, bad}},
        {"three bytes only", bytes({8, 0, 1}), {{}, bad}},
        // A length below the header's four bytes.
        {"length 0", with16At(kTwo, 0, 0), {{}, bad}},
        {"length 3", with16At(kTwo, 0, 3), {{}, bad}},
        // A length past the end of the list.
        {"the first past the end", with16At(kTwo, 0, 17), {{}, bad}},
        {"the last past the end", with16At(kTwo, 8, 9), {{{1, 4}}, bad}},
        {"cut inside the last value", truncated(kTwo, 2), {{{1, 4}}, bad}},
        {"cut inside a header", firstBytes(kTwo, 10), {{{1, 4}}, bad}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.list), c.expected) << c.what;
}

// A visit that fails stops the walk with its own failure; nothing after it is visited.
TEST(ForEachAttribute, AFailedVisitStopsTheWalk) {
    std::vector<std::uint16_t> visited;
    auto result = forEachAttribute(view(kTwo), [&](const Attribute& attribute) -> Result<void> {
        visited.push_back(attribute.type);
        return fail("stopped");
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "stopped");
    EXPECT_EQ(visited, std::vector<std::uint16_t>{1});
}

} // namespace
