#pragma once

#include "kernel/netlink/bytes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <linux/netlink.h>
#include <optional>

// Room for the largest body we send (a 16-byte ifinfomsg and one 32-bit attribute) with some
// to spare, so that a request is a plain value of a fixed size.
inline constexpr std::size_t requestBodyCapacity = 64;

// Bytes of a request's body, by offset and length.
struct BodyField {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// One rtnetlink request: the message type and flags, and what follows the nlmsghdr (the
// family header, then attributes). The header itself is written when the request is sent.
struct Request {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::array<std::byte, requestBodyCapacity> storage{};
    std::size_t length = 0;
    // The field of a dump request that asks the kernel to send only the matching objects. It
    // is read only on a socket with strict checking (NETLINK_GET_STRICT_CHK), which the
    // exchange then sets; where the socket cannot have it, the field goes out as zeros, the
    // whole dump comes, and the query's own filter keeps what it asked for.
    std::optional<BodyField> kernelFilter;

    [[nodiscard]] Bytes body() const { return Bytes(storage.data(), length); }
};

// Reserves `size` more bytes of the body and returns where they start. Overflowing is a
// programming error (no request of ours comes near the capacity), so it stops the process.
constexpr std::byte* growBody(Request& request, std::size_t size) {
    if (request.length + size > request.storage.size()) std::abort();
    std::byte* at = request.storage.data() + request.length;
    request.length += size;
    return at;
}

// A request of `type` and `flags` whose body begins with the message type's fixed header;
// attributes follow by appendAttribute.
template <class FamilyHeader>
[[nodiscard]] constexpr Request makeRequest(std::uint16_t type, std::uint16_t flags,
                                            const FamilyHeader& header) {
    Request request{type, flags, {}, 0, std::nullopt};
    std::ranges::copy(std::bit_cast<std::array<std::byte, sizeof(FamilyHeader)>>(header),
                      growBody(request, NLMSG_ALIGN(sizeof(FamilyHeader))));
    return request;
}

template <class Value>
void appendAttribute(Request& request, std::uint16_t type, const Value& value) {
    const auto length = static_cast<std::uint16_t>(NLA_HDRLEN + sizeof(Value));
    std::byte* at = growBody(request, NLA_ALIGN(length));
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + 2, &type, sizeof type);
    std::memcpy(at + NLA_HDRLEN, &value, sizeof(Value));
}

// The bytes that go on the wire, in a fixed buffer like the request's own.
struct EncodedRequest {
    std::array<std::byte, NLMSG_HDRLEN + requestBodyCapacity> storage{};
    std::size_t length = 0;

    [[nodiscard]] Bytes bytes() const { return Bytes(storage.data(), length); }
};

// nlmsghdr with the given sequence number, then the body; with `filtered` false, the body's
// kernelFilter field, if any, as zeros.
[[nodiscard]] inline EncodedRequest encodeRequest(const Request& request, std::uint32_t sequence,
                                                  bool filtered = true) {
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
    if (!filtered && request.kernelFilter) {
        const BodyField field = *request.kernelFilter;
        if (field.offset + field.length > request.length) std::abort();
        std::memset(wire.storage.data() + NLMSG_HDRLEN + field.offset, 0, field.length);
    }
    return wire;
}
