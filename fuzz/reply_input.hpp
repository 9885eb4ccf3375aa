#pragma once

#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/reply.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// The reply target's input: the rules of one exchange, then the datagrams it received.
//
//  +----------+--------+--------------+--------------+
//  | sequence | portId | expectedType | has expected |   11 bytes, host byte order
//  | 32 bits  | 32     | 16           | 8 (bit 0)    |
//  +----------+--------+--------------+--------------+
//  then per datagram: length (16 bits), sender port id (8 bits), `length` bytes. A length
//  past the end takes what is left.
struct ReceivedDatagram {
    std::uint32_t senderPortId = 0;
    Bytes bytes;
};

struct ReplyInput {
    ReplyRules rules;
    std::vector<ReceivedDatagram> datagrams;
};

// The value of T at `offset`, which the caller has checked lies inside `input`.
template <class T> [[nodiscard]] T valueAt(Bytes input, std::size_t offset) {
    T value;
    std::memcpy(&value, input.subspan(offset, sizeof(T)).data(), sizeof(T));
    return value;
}

[[nodiscard]] inline std::optional<ReplyInput> parseReplyInput(Bytes input) {
    constexpr std::size_t rulesSize = 11;
    if (input.size() < rulesSize) return std::nullopt;
    ReplyInput parsed;
    parsed.rules.sequence = valueAt<std::uint32_t>(input, 0);
    parsed.rules.portId = valueAt<std::uint32_t>(input, 4);
    if (valueAt<std::uint8_t>(input, 10) & 1)
        parsed.rules.expectedType = valueAt<std::uint16_t>(input, 8);
    input = input.subspan(rulesSize);
    while (input.size() >= 3) {
        const std::size_t length = valueAt<std::uint16_t>(input, 0);
        const std::uint32_t sender = valueAt<std::uint8_t>(input, 2);
        input = input.subspan(3);
        const std::size_t taken = length < input.size() ? length : input.size();
        parsed.datagrams.push_back({sender, input.first(taken)});
        input = input.subspan(taken);
    }
    return parsed;
}
