#pragma once

#include "kernel/netlink/bytes.hpp"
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
        const auto length = *readValue<std::uint32_t>(input);
        if (length < NLMSG_HDRLEN || length > input.size()) {
            payloads.append(input.subspan(NLMSG_HDRLEN));
            break;
        }
        payloads.append(input.subspan(NLMSG_HDRLEN, length - NLMSG_HDRLEN));
        const std::size_t advance = NLMSG_ALIGN(std::size_t{length});
        input = input.subspan(advance < input.size() ? advance : input.size());
    }
    return payloads;
}

// The fuzzer's view of its input as the decoders take it.
[[nodiscard]] inline Bytes inputBytes(const std::uint8_t* data, std::size_t size) {
    return Bytes(reinterpret_cast<const std::byte*>(data), size);
}
