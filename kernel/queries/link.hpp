#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A link's hardware address, held in the record itself, so that a report of thousands of
// links allocates nothing for them: a device's address is at most MAX_ADDR_LEN (32) bytes
// (linux/netdevice.h, which cannot share a unit with <net/if.h>; link.cpp checks the value).
class HardwareAddress {
public:
    static constexpr std::size_t capacity = 32;

    // False, and the address unchanged, for more bytes than any device has.
    [[nodiscard]] bool assign(std::span<const std::uint8_t> address) {
        if (address.size() > capacity) return false;
        std::copy(address.begin(), address.end(), bytes_.begin());
        length_ = static_cast<std::uint8_t>(address.size());
        return true;
    }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
    [[nodiscard]] std::size_t size() const { return length_; }
    [[nodiscard]] bool empty() const { return length_ == 0; }
    [[nodiscard]] const std::uint8_t* begin() const { return data(); }
    [[nodiscard]] const std::uint8_t* end() const { return data() + length_; }

    friend bool operator==(const HardwareAddress& address, std::span<const std::uint8_t> other) {
        return std::equal(address.begin(), address.end(), other.begin(), other.end());
    }

private:
    std::array<std::uint8_t, capacity> bytes_{};
    std::uint8_t length_ = 0;
};

// One interface as an RTM_NEWLINK message describes it; absent attributes leave the defaults.
struct LinkRecord {
    std::string name;                              // IFLA_IFNAME less its terminating NUL
    std::int32_t index = 0;                        // ifi_index
    std::uint32_t flags = 0;                       // ifi_flags; only IFF_UP is read
    std::uint32_t mtu = 0;                         // IFLA_MTU
    HardwareAddress hardwareAddress;               // IFLA_ADDRESS; empty when absent or all zeros
    std::optional<std::string> kind;               // IFLA_INFO_KIND inside IFLA_LINKINFO
    std::uint32_t parentIndex = 0;                 // IFLA_LINK
    std::optional<std::int32_t> parentNamespaceId; // IFLA_LINK_NETNSID: where the parent lives
};

// Decodes a whole link dump, each RTM_NEWLINK payload the 16-byte ifinfomsg and then its
// attributes: all or nothing.
[[nodiscard]] Result<std::vector<LinkRecord>> decodeLinks(const PayloadList& payloads);

// Every link of the calling thread's current network namespace, in the kernel's order.
[[nodiscard]] Result<std::vector<LinkRecord>> listLinks();

// The answer to a lookup by index: exactly one RTM_NEWLINK payload, checked as decodeLinks
// checks each; of its fields only the index, flags, name, MTU and parent's index and namespace
// are kept, since a route line shows only its device's name.
[[nodiscard]] Result<LinkRecord> decodeLinkLookup(const PayloadList& payloads);

// The one link with this index in the calling thread's current network namespace.
[[nodiscard]] Result<LinkRecord> linkByIndex(std::uint32_t index);
