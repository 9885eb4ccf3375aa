// The attribute walk, the one place where attribute bounds are checked, and the parse into a
// table of slots by type with one size rule per type, which every decoder reads through. The
// decoders' tests keep what is theirs (their headers, their rules, the fields they keep).
#include "fixture_bytes.hpp"
#include "kernel/netlink/attributes.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fixture;

// A walk: the type and value size of every attribute visited, and whether the list was whole.
struct Walked {
    std::vector<std::pair<std::uint16_t, std::size_t>> visited;
    bool whole = true;
    friend bool operator==(const Walked&, const Walked&) = default;
};

void PrintTo(const Walked& walked, std::ostream* os) {
    for (const auto& [type, size] : walked.visited)
        *os << type << ":" << size << " ";
    *os << (walked.whole ? "whole" : "malformed");
}

Walked walk(const ByteVector& list) {
    Walked walked;
    walked.whole = walkAttributes(view(list), [&](const Attribute& attribute) {
        walked.visited.emplace_back(attribute.type, attribute.value.size());
        return true;
    });
    return walked;
}

const ByteVector kTwo = concat({attr(1, u32(7)), attr(2, bytes({1, 2, 3}))});

TEST(WalkAttributes, VisitsEachAttributeWithinItsBounds) {
    const struct {
        const char* what;
        ByteVector list;
        Walked expected;
    } cases[] = {
        {"no attributes", {}, {{}, true}},
        {"two in order, the second padded", kTwo, {{{1, 4}, {2, 3}}, true}},
        {"an empty value", attr(3, {}), {{{3, 0}}, true}},
        // The last attribute need not carry its padding, nor all of it.
        {"the last one unpadded", truncated(kTwo, 1), {{{1, 4}, {2, 3}}, true}},
        {"the last one with part of its padding",
         truncated(attr(4, bytes({9})), 2),
         {{{4, 1}}, true}},
        // The nested and byte-order bits are cleared from the type.
        {"nested bit", attr(0x8000 | 5, u32(0)), {{{5, 4}}, true}},
        {"byte-order bit", attr(0x4000 | 6, u32(0)), {{{6, 4}}, true}},
        // Fewer than four bytes left: no header to read. What came before was visited.
        {"one byte left", withTrailing(kTwo, bytes({0})), {{{1, 4}, {2, 3}}, false}},
        {"three bytes left", withTrailing(kTwo, bytes({0, 0, 0})), {{{1, 4}, {2, 3}}, false}},
        {"three bytes only", bytes({8, 0, 1}), {{}, false}},
        // A length below the header's four bytes.
        {"length 0", with16At(kTwo, 0, 0), {{}, false}},
        {"length 3", with16At(kTwo, 0, 3), {{}, false}},
        // A length past the end of the list.
        {"the first past the end", with16At(kTwo, 0, 17), {{}, false}},
        {"the last past the end", with16At(kTwo, 8, 9), {{{1, 4}}, false}},
        {"cut inside the last value", truncated(kTwo, 2), {{{1, 4}}, false}},
        {"cut inside a header", firstBytes(kTwo, 10), {{{1, 4}}, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.list), c.expected) << c.what;
}

// A step that returns false stops the walk; nothing after it is visited.
TEST(WalkAttributes, AStepThatFailsStopsTheWalk) {
    std::vector<std::uint16_t> visited;
    EXPECT_FALSE(walkAttributes(view(kTwo), [&](const Attribute& attribute) {
        visited.push_back(attribute.type);
        return false;
    }));
    EXPECT_EQ(visited, std::vector<std::uint16_t>{1});
}

// One rule of each kind, by type: 1 a number, 2 an IPv4 address, 3 a string, 4 up to six
// bytes, 6 a nested list. Type 5 has no rule, and neither has any type above 6.
constexpr AttributeRule kRules[] = {
    rule::number<std::uint32_t>(1),
    rule::ipv4(2),
    rule::string(3),
    rule::upTo(4, 6),
    rule::nested(6),
};

// A parse: nothing for a malformed list, else the value of each type with a rule, absent or
// as its bytes.
using Values = std::vector<std::optional<ByteVector>>;

std::optional<Values> parse(const ByteVector& list) {
    const auto slots = parseAttributes<kRules>(view(list));
    if (!slots) return std::nullopt;
    const auto bytesOf = [](std::optional<Bytes> value) -> std::optional<ByteVector> {
        if (!value) return std::nullopt;
        return ByteVector(value->begin(), value->end());
    };
    return Values{bytesOf(slots->value(1)), bytesOf(slots->value(2)), bytesOf(slots->value(3)),
                  bytesOf(slots->value(4)), bytesOf(slots->value(6))};
}

const std::nullopt_t absent = std::nullopt;

// Absent, malformed and unknown are three things: an absent type leaves its slot empty, a
// value that breaks its rule fails the whole list, an unknown type is skipped.
TEST(ParseAttributes, EachRuleKeepsItsValuesAndRefusesTheRest) {
    const ByteVector four = bytes({1, 2, 3, 4});
    const struct {
        const char* what;
        ByteVector list;
        std::optional<Values> expected; // nothing: malformed
    } cases[] = {
        {"no attributes", {}, Values{absent, absent, absent, absent, absent}},
        {"a number of four bytes", attr(1, four), Values{four, absent, absent, absent, absent}},
        // Read from its front, as the kernel's own readers do.
        {"a number of eight bytes", attr(1, bytes({1, 2, 3, 4, 5, 6, 7, 8})),
         Values{bytes({1, 2, 3, 4, 5, 6, 7, 8}), absent, absent, absent, absent}},
        {"a number of three bytes", attr(1, bytes({1, 2, 3})), std::nullopt},
        {"an empty number", attr(1, {}), std::nullopt},
        {"an IPv4 address", attr(2, four), Values{absent, four, absent, absent, absent}},
        {"an IPv4 address of three bytes", attr(2, bytes({1, 2, 3})), std::nullopt},
        {"an IPv4 address of sixteen bytes", attr(2, ByteVector(16)), std::nullopt},
        {"a string", attr(3, cString("eth0")),
         Values{absent, absent, cString("eth0"), absent, absent}},
        {"an empty string", attr(3, {}), Values{absent, absent, ByteVector{}, absent, absent}},
        {"bytes at their most", attr(4, bytes({1, 2, 3, 4, 5, 6})),
         Values{absent, absent, absent, bytes({1, 2, 3, 4, 5, 6}), absent}},
        {"no bytes", attr(4, {}), Values{absent, absent, absent, ByteVector{}, absent}},
        {"one byte past the most", attr(4, bytes({1, 2, 3, 4, 5, 6, 7})), std::nullopt},
        {"a nested list", nested(6, {attr(1, four)}),
         Values{absent, absent, absent, absent, attr(1, four)}},
        {"an empty nested list", nested(6, {}),
         Values{absent, absent, absent, absent, ByteVector{}}},
        // Its own attributes are held to the bounds, not to the rules of the outer list.
        {"a nested list holding a short number", nested(6, {attr(1, bytes({1}))}),
         Values{absent, absent, absent, absent, attr(1, bytes({1}))}},
        {"a nested list with a stray byte", attr(6, withTrailing(attr(1, four), bytes({0}))),
         std::nullopt},
        {"a nested list with a length past its end", attr(6, with16At(attr(1, four), 0, 12)),
         std::nullopt},
        // The nested and byte-order bits play no part in which rule applies.
        {"a number with the byte-order bit", attr(0x4000 | 1, four),
         Values{four, absent, absent, absent, absent}},
        // Unknown types are skipped, whatever their values, but held to the bounds.
        {"types without a rule", concat({attr(5, bytes({1})), attr(7, {}), attr(999, four)}),
         Values{absent, absent, absent, absent, absent}},
        {"a type without a rule past the end", with16At(attr(5, four), 0, 12), std::nullopt},
        // A type that comes twice keeps its last value; each must meet the rule.
        {"a number twice", concat({attr(1, four), attr(1, bytes({5, 6, 7, 8}))}),
         Values{bytes({5, 6, 7, 8}), absent, absent, absent, absent}},
        {"a number twice, the first short", concat({attr(1, bytes({1})), attr(1, four)}),
         std::nullopt},
        {"a nested list twice, the first broken", concat({attr(6, bytes({1, 0})), nested(6, {})}),
         std::nullopt},
        {"every kind in one list",
         concat({attr(6, {}), attr(4, bytes({9})), attr(5, four), attr(3, cString("x")),
                 attr(2, four), attr(1, four)}),
         Values{four, four, cString("x"), bytes({9}), ByteVector{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.list), c.expected) << c.what;
}

// The typed readers: a number from the front, an address as its four bytes, a string less
// its last byte, and nothing for an absent type.
TEST(ParseAttributes, TypedReaders) {
    const ByteVector list = concat({attr(1, bytes({0x78, 0x56, 0x34, 0x12, 0xff})),
                                    attr(2, bytes({10, 0, 0, 1})), attr(3, cString("eth0"))});
    const auto slots = parseAttributes<kRules>(view(list));
    ASSERT_TRUE(slots);
    EXPECT_EQ(slots->number<std::uint32_t>(1), std::optional<std::uint32_t>(0x12345678));
    EXPECT_EQ(slots->number<std::uint16_t>(1), std::optional<std::uint16_t>(0x5678));
    EXPECT_EQ(slots->ipv4(2), (IPv4Address{10, 0, 0, 1}));
    EXPECT_EQ(slots->string(3), std::optional<std::string_view>("eth0"));

    const ByteVector noNul = attr(3, bytes({'a', 'b'}));
    const ByteVector empty = attr(3, {});
    EXPECT_EQ(parseAttributes<kRules>(view(noNul))->string(3),
              std::optional<std::string_view>("a"));
    EXPECT_EQ(parseAttributes<kRules>(view(empty))->string(3), std::optional<std::string_view>(""));

    const auto none = parseAttributes<kRules>(Bytes{});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->number<std::uint32_t>(1), std::nullopt);
    EXPECT_EQ(none->ipv4(2), std::nullopt);
    EXPECT_EQ(none->string(3), std::nullopt);
    EXPECT_EQ(none->value(6), std::nullopt);
}

} // namespace
