#include "kernel/netlink/request.hpp"

EncodedRequest encodeRequest(const Request& request, std::uint32_t sequence, bool filtered) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + request.length);
    header.nlmsg_type = request.type;
    header.nlmsg_flags = request.flags;
    header.nlmsg_seq = sequence;
    header.nlmsg_pid = 0;
    EncodedRequest wire;
    std::memcpy(wire.storage.data(), &header, sizeof header);
    // The whole body buffer, though only the body is sent: a copy of a fixed size is a few
    // moves, where one of the body's length is a call.
    static_assert(sizeof wire.storage == NLMSG_HDRLEN + sizeof request.storage);
    std::memcpy(wire.storage.data() + NLMSG_HDRLEN, request.storage.data(), request.storage.size());
    wire.length = NLMSG_HDRLEN + request.length;
    if (!filtered && request.kernelFilter) {
        const BodyField field = *request.kernelFilter;
        if (field.offset + field.length > request.length) std::abort();
        std::memset(wire.storage.data() + NLMSG_HDRLEN + field.offset, 0, field.length);
    }
    return wire;
}
