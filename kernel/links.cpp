/*
 * Asks the kernel for network links over rtnetlink and decodes the replies into records. A listing
 * sends a dump request and decodes the payloads in the order received; a lookup sends the same
 * message for one index. A failed exchange or decoding ends the call with that failure.
 */
#include "kernel/links.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/exchange.hpp"

#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

Request linkRequest(std::uint16_t flags, std::int32_t index) {
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    header.ifi_index = index;
    Request request = makeRequest(RTM_GETLINK, flags, header);
    // Without this mask the kernel leaves the details of virtual functions out of its reply.
    appendAttribute(request, IFLA_EXT_MASK, std::uint32_t{RTEXT_FILTER_VF});
    return request;
}

} // namespace

Result<std::vector<LinkRecord>> decodeLinks(const PayloadList& payloads) {
    std::vector<LinkRecord> links;
    links.reserve(payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto link = decodeLink(payloads[i]);
        if (!link) return std::unexpected(link.error());
        links.push_back(std::move(*link));
    }
    return links;
}

Result<std::vector<LinkRecord>> listLinks() {
    return guardAllocation([]() -> Result<std::vector<LinkRecord>> {
        auto payloads = executeRequest(linkRequest(NLM_F_REQUEST | NLM_F_DUMP, 0), RTM_NEWLINK);
        if (!payloads) return std::unexpected(payloads.error());
        return decodeLinks(*payloads);
    });
}

Result<LinkRecord> linkByIndex(std::uint32_t index) {
    return guardAllocation([index]() -> Result<LinkRecord> {
        auto payloads = executeRequest(
            linkRequest(NLM_F_REQUEST | NLM_F_ACK, static_cast<std::int32_t>(index)), std::nullopt);
        if (!payloads) return std::unexpected(payloads.error());
        // No payload or several fail here, so element 0 exists below.
        if (payloads->size() != 1) return fail("invalid argument");
        return decodeLink((*payloads)[0]);
    });
}
