#pragma once

#include "kernel/netlink/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <optional>

//   <------------- nlmsg_len (header + payload) ------------->
//  +-----------+------------+-------------+-----------+-----------+---------+- - - -+
//  | nlmsg_len | nlmsg_type | nlmsg_flags | nlmsg_seq | nlmsg_pid | payload |  pad  |
//  | 32 bits   | 16 bits    | 16 bits     | 32 bits   | 32 bits   |         | to 4  |
//  +-----------+------------+-------------+-----------+-----------+---------+- - - -+
struct Message {
    nlmsghdr header;
    Bytes payload;
};

// The message at the front of `bytes`, which then moves past it and its padding. This is the
// one place where message bounds are checked: nothing, and `bytes` untouched, when fewer
// than 16 bytes are left or nlmsg_len is below 16 or past the end. A header-only message
// (nlmsg_len 16) has an empty payload.
[[nodiscard]] inline std::optional<Message> nextMessage(Bytes& bytes) {
    if (bytes.size() < NLMSG_HDRLEN) return std::nullopt;
    Message message;
    std::memcpy(&message.header, bytes.data(), sizeof message.header);
    const std::uint32_t length = message.header.nlmsg_len;
    if (length < NLMSG_HDRLEN || length > bytes.size()) return std::nullopt;
    message.payload = bytes.subspan(NLMSG_HDRLEN, length - NLMSG_HDRLEN);
    const std::size_t advance = NLMSG_ALIGN(std::size_t{length});
    bytes = bytes.subspan(advance < bytes.size() ? advance : bytes.size());
    return message;
}
