#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/ipv4_address.hpp"
#include "kernel/netlink/request.hpp"
#include "kernel/queries/link.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One IPv4 address of a link as an RTM_NEWADDR message describes it.
struct AddressRecord {
    std::uint32_t linkIndex = 0;        // ifa_index
    std::uint8_t family = 0;            // ifa_family
    std::optional<IPv4Address> address; // none: the record has no valid address
    std::uint8_t prefixLength = 0;
};

// The address records of one link, in the kernel's order.
using AddressList = std::vector<AddressRecord>;

// Decodes one RTM_NEWADDR payload: the 8-byte ifaddrmsg, then its attributes. Which of
// IFA_LOCAL and IFA_ADDRESS is shown follows the point-to-point rule in the decoder.
[[nodiscard]] Result<AddressRecord> decodeAddress(Bytes payload);

// The dump request for the IPv4 addresses of one link: ifa_index names the link, for a kernel
// that filters the dump on a socket with strict checking (see Request::kernelFilter).
[[nodiscard]] Request addressRequest(std::uint32_t linkIndex);

// Whether an address dump's failure says that its link is gone: the kernel's ENODEV, which
// only a dump it filters for a link can end with.
[[nodiscard]] bool linkGone(const Failure& failure);

// The IPv4 addresses of one link of the calling thread's current namespace, in the kernel's
// order. The kernel is asked for that link's IPv4 addresses (a kernel that cannot filter
// sends every one) and only the link's own are kept; a list whose records came in more than
// one datagram stands only when confirmed (kernel/queries/address_answer.hpp). A link gone
// since it was listed has none.
[[nodiscard]] Result<AddressList> listIPv4Addresses(const LinkRecord& link);
