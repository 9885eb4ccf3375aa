#pragma once

// Hand-built rtnetlink bytes for the decoder and reply tests. Everything is written field by
// field in host byte order (as the kernel sends it), never through the structs or helpers of
// the code under test, so a wrong offset there cannot hide behind the same offset here.
// Broken variants are derived from good fixtures: cut short, with bytes added, or with one
// length field overwritten.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace fixture {

using ByteVector = std::vector<std::byte>;

inline void put8(ByteVector& out, std::uint8_t value) {
    out.push_back(std::byte{value});
}

inline void put16(ByteVector& out, std::uint16_t value) {
    const std::size_t at = out.size();
    out.resize(at + 2);
    std::memcpy(out.data() + at, &value, 2);
}

inline void put32(ByteVector& out, std::uint32_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

inline void padTo4(ByteVector& out) {
    while (out.size() % 4 != 0)
        out.push_back(std::byte{0});
}

inline ByteVector bytes(std::initializer_list<std::uint8_t> values) {
    ByteVector out;
    for (std::uint8_t value : values)
        put8(out, value);
    return out;
}

inline ByteVector u32(std::uint32_t value) {
    ByteVector out;
    put32(out, value);
    return out;
}

// A string value as the kernel sends it: the text and its terminating NUL.
inline ByteVector cString(std::string_view text) {
    ByteVector out;
    for (char c : text)
        put8(out, static_cast<std::uint8_t>(c));
    put8(out, 0);
    return out;
}

inline ByteVector concat(std::initializer_list<ByteVector> parts) {
    ByteVector out;
    for (const ByteVector& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One attribute: nla_len (header + value, unpadded), nla_type, the value, padding to 4.
inline ByteVector attr(std::uint16_t type, const ByteVector& value) {
    ByteVector out;
    put16(out, static_cast<std::uint16_t>(4 + value.size()));
    put16(out, type);
    out.insert(out.end(), value.begin(), value.end());
    padTo4(out);
    return out;
}

// A nested attribute as the kernel builds it, with the NLA_F_NESTED bit (0x8000) in its type.
inline ByteVector nested(std::uint16_t type, std::initializer_list<ByteVector> children) {
    return attr(static_cast<std::uint16_t>(type | 0x8000), concat(children));
}

// One netlink message: nlmsghdr (len, type, flags, seq, pid), the payload, padding to 4.
inline ByteVector message(std::uint16_t type, std::uint16_t flags, std::uint32_t seq,
                          std::uint32_t pid, const ByteVector& payload) {
    ByteVector out;
    put32(out, static_cast<std::uint32_t>(16 + payload.size()));
    put16(out, type);
    put16(out, flags);
    put32(out, seq);
    put32(out, pid);
    out.insert(out.end(), payload.begin(), payload.end());
    padTo4(out);
    return out;
}

// struct ifinfomsg: family, pad, type (16), index (s32), flags, change: 16 bytes.
inline ByteVector ifinfo(std::int32_t index, std::uint32_t flags, std::uint16_t linkType = 1) {
    ByteVector out;
    put8(out, 0); // AF_UNSPEC
    put8(out, 0);
    put16(out, linkType);
    put32(out, static_cast<std::uint32_t>(index));
    put32(out, flags);
    put32(out, 0);
    return out;
}

// struct ifaddrmsg: family, prefixlen, flags, scope, index (u32): 8 bytes.
inline ByteVector ifaddr(std::uint8_t family, std::uint8_t prefixLength, std::uint32_t index) {
    ByteVector out;
    put8(out, family);
    put8(out, prefixLength);
    put8(out, 0x80); // IFA_F_PERMANENT, as for a configured address
    put8(out, 0);    // RT_SCOPE_UNIVERSE
    put32(out, index);
    return out;
}

// struct rtmsg: family, dst_len, src_len, tos, table, protocol, scope, type, flags (u32).
struct RouteHeader {
    std::uint8_t family = 2; // AF_INET
    std::uint8_t dstLength = 0;
    std::uint8_t table = 254;  // RT_TABLE_MAIN
    std::uint8_t protocol = 4; // RTPROT_STATIC
    std::uint8_t scope = 0;    // RT_SCOPE_UNIVERSE
    std::uint8_t type = 1;     // RTN_UNICAST
    std::uint32_t flags = 0;
};

inline ByteVector rtm(const RouteHeader& header) {
    ByteVector out;
    put8(out, header.family);
    put8(out, header.dstLength);
    put8(out, 0); // src_len
    put8(out, 0); // tos
    put8(out, header.table);
    put8(out, header.protocol);
    put8(out, header.scope);
    put8(out, header.type);
    put32(out, header.flags);
    return out;
}

// struct rtgenmsg: family, padded to 4.
inline ByteVector rtgen(std::uint8_t family = 0) {
    ByteVector out;
    put8(out, family);
    padTo4(out);
    return out;
}

// --- broken variants ---------------------------------------------------------------------

// The fixture less its last `count` bytes.
inline ByteVector truncated(ByteVector fixture, std::size_t count) {
    fixture.resize(fixture.size() - count);
    return fixture;
}

// The fixture cut to its first `size` bytes.
inline ByteVector firstBytes(ByteVector fixture, std::size_t size) {
    fixture.resize(size);
    return fixture;
}

// The fixture with `extra` appended.
inline ByteVector withTrailing(ByteVector fixture, const ByteVector& extra) {
    fixture.insert(fixture.end(), extra.begin(), extra.end());
    return fixture;
}

// The fixture with the 16-bit field at `offset` (an nla_len, say) set to `value`.
inline ByteVector with16At(ByteVector fixture, std::size_t offset, std::uint16_t value) {
    std::memcpy(fixture.data() + offset, &value, 2);
    return fixture;
}

// The fixture with the 32-bit field at `offset` (an nlmsg_len, say) set to `value`.
inline ByteVector with32At(ByteVector fixture, std::size_t offset, std::uint32_t value) {
    std::memcpy(fixture.data() + offset, &value, 4);
    return fixture;
}

inline std::span<const std::byte> view(const ByteVector& fixture) {
    return fixture;
}

} // namespace fixture
