#pragma once

#include "kernel/netlink/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>

//   <------------- nlmsg_len (header + payload) ------------->
//  +-----------+------------+-------------+-----------+-----------+---------+- - - -+
//  | nlmsg_len | nlmsg_type | nlmsg_flags | nlmsg_seq | nlmsg_pid | payload |  pad  |
//  | 32 bits   | 16 bits    | 16 bits     | 32 bits   | 32 bits   |         | to 4  |
//  +-----------+------------+-------------+-----------+-----------+---------+- - - -+
struct Message {
    nlmsghdr header;
    Bytes payload;
};

// Takes the message at the front of `bytes` into `message` and moves `bytes` past it and its
// padding. This is the one place where message bounds are checked: false, and `bytes` and
// `message` untouched, when fewer than 16 bytes are left or nlmsg_len is below 16 or past the
// end. A header-only message (nlmsg_len 16) has an empty payload.
[[nodiscard]] inline bool takeMessage(Bytes& bytes, Message& message) {
    if (bytes.size() < NLMSG_HDRLEN) return false;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data(), sizeof length);
    if (length < NLMSG_HDRLEN || length > bytes.size()) return false;
    std::memcpy(&message.header, bytes.data(), sizeof message.header);
    message.payload = bytes.subspan(NLMSG_HDRLEN, length - NLMSG_HDRLEN);
    const std::size_t advance = NLMSG_ALIGN(std::size_t{length});
    bytes = bytes.subspan(advance < bytes.size() ? advance : bytes.size());
    return true;
}
