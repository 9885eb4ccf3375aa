#include "kernel/netlink/request.hpp"

EncodedRequest encodeRequest(const Request& request, std::uint32_t sequence) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + request.length);
    header.nlmsg_type = request.type;
    header.nlmsg_flags = request.flags;
    header.nlmsg_seq = sequence;
    header.nlmsg_pid = 0;
    EncodedRequest wire;
    std::memcpy(wire.storage.data(), &header, sizeof header);
    std::memcpy(wire.storage.data() + NLMSG_HDRLEN, request.storage.data(), request.length);
    wire.length = NLMSG_HDRLEN + request.length;
    return wire;
}
