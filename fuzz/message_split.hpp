#pragma once

#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/message.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <cstddef>
#include <cstdint>
#include <linux/netlink.h>

// Splits a decoder target's input into payloads the way a reply carries them: netlink
// messages back to back, each an nlmsghdr whose nlmsg_len covers header and payload, padded
// to 4 bytes. Real replies therefore serve as seeds unchanged. A length that does not fit
// gives the rest of the input to one last payload, so every input reaches the decoders.
[[nodiscard]] inline PayloadList messagePayloads(Bytes input) {
    PayloadList payloads;
    while (input.size() >= NLMSG_HDRLEN) {
        Message message{};
        if (!takeMessage(input, message)) {
            payloads.append(input.subspan(NLMSG_HDRLEN));
            break;
        }
        payloads.append(message.payload);
    }
    return payloads;
}

// A dump of one payload, for the decoders that take a whole dump.
[[nodiscard]] inline PayloadList onePayload(Bytes payload) {
    PayloadList payloads;
    payloads.append(payload);
    return payloads;
}

// The fuzzer's view of its input as the decoders take it.
[[nodiscard]] inline Bytes inputBytes(const std::uint8_t* data, std::size_t size) {
    return Bytes(reinterpret_cast<const std::byte*>(data), size);
}
