#pragma once

#include "kernel/bytes.hpp"

#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <vector>

// One rtnetlink request: the message type and flags, and what follows the nlmsghdr (the
// family header, then attributes). The header itself is written when the request is sent.
struct Request {
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::vector<std::byte> body;
};

template <class FamilyHeader>
[[nodiscard]] Request makeRequest(std::uint16_t type, std::uint16_t flags,
                                  const FamilyHeader& header) {
    Request request{type, flags, std::vector<std::byte>(NLMSG_ALIGN(sizeof(FamilyHeader)))};
    std::memcpy(request.body.data(), &header, sizeof(FamilyHeader));
    return request;
}

template <class Value>
void appendAttribute(Request& request, std::uint16_t type, const Value& value) {
    const auto length = static_cast<std::uint16_t>(NLA_HDRLEN + sizeof(Value));
    const std::size_t at = request.body.size();
    request.body.resize(at + NLA_ALIGN(length));
    std::memcpy(request.body.data() + at, &length, sizeof length);
    std::memcpy(request.body.data() + at + 2, &type, sizeof type);
    std::memcpy(request.body.data() + at + NLA_HDRLEN, &value, sizeof(Value));
}

// The bytes that go on the wire: nlmsghdr with the given sequence number, then the body.
[[nodiscard]] std::vector<std::byte> encodeRequest(const Request& request, std::uint32_t sequence);
