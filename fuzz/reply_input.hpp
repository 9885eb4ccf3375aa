#pragma once

#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/reply.hpp"

#include <cstddef>
#include <cstdint>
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

[[nodiscard]] inline std::optional<ReplyInput> parseReplyInput(Bytes input) {
    constexpr std::size_t rulesSize = 11;
    if (input.size() < rulesSize) return std::nullopt;
    ReplyInput parsed;
    parsed.rules.sequence = *readValue<std::uint32_t>(input);
    parsed.rules.portId = *readValue<std::uint32_t>(input.subspan(4));
    if (*readValue<std::uint8_t>(input.subspan(10)) & 1)
        parsed.rules.expectedType = *readValue<std::uint16_t>(input.subspan(8));
    input = input.subspan(rulesSize);
    while (input.size() >= 3) {
        const std::size_t length = *readValue<std::uint16_t>(input);
        const std::uint32_t sender = *readValue<std::uint8_t>(input.subspan(2));
        input = input.subspan(3);
        const std::size_t taken = length < input.size() ? length : input.size();
        parsed.datagrams.push_back({sender, input.first(taken)});
        input = input.subspan(taken);
    }
    return parsed;
}
