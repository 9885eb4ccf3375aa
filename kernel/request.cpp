/*
 * Frames a request body as one netlink message, copying header and body into a single buffer sized
 * for both.
 */
#include "kernel/request.hpp"

std::vector<std::byte> encodeRequest(const Request& request, std::uint32_t sequence) {
    nlmsghdr header{};
    // The length counts the header too: a 12-byte body gives 28.
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + request.body.size());
    header.nlmsg_type = request.type;
    header.nlmsg_flags = request.flags;
    header.nlmsg_seq = sequence;
    header.nlmsg_pid = 0;
    std::vector<std::byte> wire(NLMSG_HDRLEN + request.body.size());
    std::memcpy(wire.data(), &header, sizeof header);
    std::memcpy(wire.data() + NLMSG_HDRLEN, request.body.data(), request.body.size());
    return wire;
}
