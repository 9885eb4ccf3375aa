#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/payload_list.hpp"
#include "kernel/queries/ipv4.hpp"
#include "kernel/queries/link.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One IPv4 address of a link as an RTM_NEWADDR message describes it.
struct AddressRecord {
    std::uint32_t linkIndex = 0;        // ifa_index
    std::uint8_t family = 0;            // ifa_family
    std::optional<IPv4Address> address; // none: the record has no valid address
    std::uint8_t prefixLength = 0;
};

// Decodes one RTM_NEWADDR payload: the 8-byte ifaddrmsg, then its attributes. Which of
// IFA_LOCAL and IFA_ADDRESS is shown follows the point-to-point rule in the decoder.
[[nodiscard]] Result<AddressRecord> decodeAddress(Bytes payload);

// The records of one link, AF_INET only, in dump order; any payload that does not decode
// fails the whole list.
[[nodiscard]] Result<std::vector<AddressRecord>> addressesOfLink(const PayloadList& payloads,
                                                                 std::uint32_t linkIndex);

// "a.b.c.d/len", or "<nil>" for a record without a valid address.
[[nodiscard]] std::string addressText(const AddressRecord& record);

// The IPv4 addresses of one link of the calling thread's current namespace, in the
// kernel's order. The kernel is asked for every IPv4 address and the rest are dropped.
[[nodiscard]] Result<std::vector<AddressRecord>> listIPv4Addresses(const LinkRecord& link);
