/*
 * Lists one link's IPv4 addresses with the dump and the filtering by addressesOfLink both inside
 * guardAllocation, so that running out of memory in either comes back as a failed Result, like a
 * failed exchange.
 */
#include "kernel/addresses.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/exchange.hpp"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

Result<std::vector<AddressRecord>> listIPv4Addresses(const LinkRecord& link) {
    return guardAllocation([&link]() -> Result<std::vector<AddressRecord>> {
        ifaddrmsg header{};
        header.ifa_family = AF_INET;
        auto payloads = executeRequest(makeRequest(RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, header),
                                       RTM_NEWADDR);
        if (!payloads) return std::unexpected(payloads.error());
        return addressesOfLink(*payloads, static_cast<std::uint32_t>(link.index));
    });
}
