#pragma once

#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/ipv4_address.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <linux/netlink.h>
#include <optional>
#include <string_view>

//   <------- nla_len (header + value) ------->
//  +-----------+-----------+------------------+- - - -+
//  |  nla_len  | nla_type  |      value       |  pad  |
//  |  16 bits  |  16 bits  |  nla_len - 4     | to 4  |
//  +-----------+-----------+------------------+- - - -+
struct Attribute {
    std::uint16_t type; // nested and byte-order bits cleared
    Bytes value;
};

// Walks an attribute list, calling step(Attribute) for each while it returns true. This is
// the one place where attribute bounds are checked: fewer than 4 bytes left, a length below
// 4 or a length past the end make it return false, as does a step that returns false. The
// last attribute need not carry its padding.
template <class Step> [[nodiscard]] bool walkAttributes(Bytes list, Step&& step) {
    while (!list.empty()) {
        if (list.size() < NLA_HDRLEN) return false;
        std::uint16_t length = 0;
        std::uint16_t type = 0;
        std::memcpy(&length, list.data(), sizeof length);
        std::memcpy(&type, list.data() + sizeof length, sizeof type);
        if (length < NLA_HDRLEN || length > list.size()) return false;
        if (!step(Attribute{static_cast<std::uint16_t>(type & NLA_TYPE_MASK),
                            list.subspan(NLA_HDRLEN, length - NLA_HDRLEN)}))
            return false;
        const std::size_t advance = NLA_ALIGN(std::size_t{length});
        if (advance >= list.size()) return true; // the last one, its padding there or not
        list = list.subspan(advance);
    }
    return true;
}

// What the value of one attribute type must be: between `least` and `most` bytes long and,
// for a nested type, an attribute list within bounds itself. A decoder lists one rule for each
// type it reads; a value that breaks its rule makes the whole list malformed, and a type
// without a rule is unknown and skipped, its bounds checked all the same.
struct AttributeRule {
    std::uint16_t type = 0;
    std::uint16_t least = 0;
    std::uint16_t most = std::numeric_limits<std::uint16_t>::max();
    bool nested = false;
};

// The rules by the kind of value, as a decoder's table names them.
namespace rule {

// A number of its type, read from the front of a value at least that long, as the kernel's own
// readers of such attributes do.
template <class Number> [[nodiscard]] constexpr AttributeRule number(std::uint16_t type) {
    return {type, sizeof(Number)};
}

// An IPv4 address: exactly four bytes, as sixteen are an IPv6 address, whose first four would
// show an address that is none.
[[nodiscard]] constexpr AttributeRule ipv4(std::uint16_t type) {
    return {type, 4, 4};
}

// A string of any length; its last byte, the terminating NUL, is dropped when it is read.
[[nodiscard]] constexpr AttributeRule string(std::uint16_t type) {
    return {type};
}

// Bytes of any length up to `most`.
[[nodiscard]] constexpr AttributeRule upTo(std::uint16_t type, std::uint16_t most) {
    return {type, 0, most};
}

// An attribute list of its own, parsed by the decoder with rules of its own.
[[nodiscard]] constexpr AttributeRule nested(std::uint16_t type) {
    return {type, 0, std::numeric_limits<std::uint16_t>::max(), true};
}

} // namespace rule

// Not constant: a rule table or a read that calls one fails the build, under the name that
// says why.
void twoRulesForOneAttributeType();
void readOfAnAttributeTypeWithoutARule();
void ruleLetsThroughValuesTheReaderCannotTake();

// A decoder's rules, and for each type up to the largest with a rule, its rule's slot: one
// look per attribute tells a type that is read from one that is skipped.
template <std::size_t Rows, std::size_t Types> struct AttributePolicy {
    std::array<AttributeRule, Rows> rules{};
    std::array<std::uint8_t, Types> slotOf{}; // Rows for a type without a rule

    [[nodiscard]] constexpr std::size_t slot(std::uint16_t type) const {
        return type < Types ? slotOf[type] : Rows;
    }
};

template <const auto& rules> consteval auto attributePolicy() {
    constexpr std::size_t rows = std::size(rules);
    static_assert(rows < std::numeric_limits<std::uint8_t>::max());
    constexpr std::size_t types = [] {
        std::size_t types = 0;
        for (const AttributeRule& rule : rules)
            types = std::max<std::size_t>(types, rule.type + std::size_t{1});
        return types;
    }();
    AttributePolicy<rows, types> policy;
    policy.slotOf.fill(rows);
    for (std::size_t slot = 0; slot < rows; ++slot) {
        const AttributeRule& rule = rules[slot];
        if (policy.slotOf[rule.type] != rows) twoRulesForOneAttributeType();
        policy.rules[slot] = rule;
        policy.slotOf[rule.type] = static_cast<std::uint8_t>(slot);
    }
    return policy;
}

// The values of one attribute list, one slot for each rule of `rules` (an array of
// AttributeRule), as parseAttributes leaves them: empty where the type was absent, and the
// last value where it came more than once, each having met its rule. The readers are typed; each
// is built only for a type whose rule lets through no value it cannot take, so that reading a
// type without a rule does not compile.
template <const auto& rules> class AttributeSlots {
    static constexpr auto policy = attributePolicy<rules>();
    static constexpr std::size_t rows = std::size(rules);
    static constexpr std::size_t anyLength = std::numeric_limits<std::uint16_t>::max();

public:
    // A type whose rule keeps its values between `least` and `most` bytes long.
    template <std::size_t least, std::size_t most> struct Read {
        // Implicit, so that a reader is called with the type itself.
        consteval Read(std::uint16_t type) : slot(policy.slot(type)) {
            if (slot == rows) readOfAnAttributeTypeWithoutARule();
            const AttributeRule& rule = policy.rules[slot];
            if (rule.least < least || rule.most > most) ruleLetsThroughValuesTheReaderCannotTake();
        }
        std::size_t slot;
    };

    // The value as it lies.
    [[nodiscard]] std::optional<Bytes> value(Read<0, anyLength> type) const {
        const Bytes value = values_[type.slot];
        if (value.data() == nullptr) return std::nullopt;
        return value;
    }

    // A string less its last byte, whatever it is, as a view of the list's bytes: the caller
    // copies it once, straight into the field that keeps it.
    [[nodiscard]] std::optional<std::string_view> string(Read<0, anyLength> type) const {
        const Bytes value = values_[type.slot];
        if (value.data() == nullptr) return std::nullopt;
        if (value.empty()) return std::string_view();
        return std::string_view(reinterpret_cast<const char*>(value.data()), value.size() - 1);
    }

    // A number from the front of the value; the rule has made it long enough.
    template <class Number>
    [[nodiscard]] std::optional<Number> number(Read<sizeof(Number), anyLength> type) const {
        const Bytes value = values_[type.slot];
        if (value.data() == nullptr) return std::nullopt;
        Number number;
        std::memcpy(&number, value.data(), sizeof number);
        return number;
    }

    // An IPv4 address; the rule has made the value exactly four bytes.
    [[nodiscard]] std::optional<IPv4Address> ipv4(Read<4, 4> type) const {
        const Bytes value = values_[type.slot];
        if (value.data() == nullptr) return std::nullopt;
        IPv4Address address;
        std::memcpy(address.data(), value.data(), address.size());
        return address;
    }

    template <const auto& each> friend std::optional<AttributeSlots<each>> parseAttributes(Bytes);

    // Every type absent.
    AttributeSlots() = default;

private:
    // Keeps the attribute's value in its slot; false when it breaks its rule.
    bool keep(const Attribute& attribute) {
        const std::size_t slot = policy.slot(attribute.type);
        if (slot == rows) return true;
        const AttributeRule& rule = policy.rules[slot];
        const std::size_t length = attribute.value.size();
        if (length < rule.least || length > rule.most) return false;
        if (rule.nested && !walkAttributes(attribute.value, [](const Attribute&) { return true; }))
            return false;
        values_[slot] = attribute.value;
        return true;
    }

    // A present value points into the list, an empty one too; an absent one is null.
    std::array<Bytes, rows> values_{};
};

// Parses an attribute list by `rules`: nothing when it breaks the bounds or any rule.
template <const auto& rules>
[[nodiscard]] std::optional<AttributeSlots<rules>> parseAttributes(Bytes list) {
    std::optional<AttributeSlots<rules>> slots(std::in_place);
    if (!walkAttributes(list,
                        [&slots](const Attribute& attribute) { return slots->keep(attribute); }))
        slots.reset();
    return slots;
}
