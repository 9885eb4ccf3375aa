/*
 * Asks the kernel for its links, either all of them in a dump or one by index, and turns the reply
 * payloads into LinkRecords. Both queries build their request with linkRequest and hand it to
 * askKernel together with the decoder for its replies. Both decoders end in one template, whose
 * parameter settles at compile time how much of a message is stored.
 */
#include "kernel/queries/link.hpp"

#include "kernel/netlink/attribute_values.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"
#include "kernel/queries/record_list.hpp"

#include <algorithm>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

Result<void> decodeLinkInfo(Bytes nested, LinkRecord& link) {
    // Other nested attributes are passed over; should the kind come twice, the last one stands.
    return forEachAttribute(nested, [&](const Attribute& attribute) {
        if (attribute.type == IFLA_INFO_KIND) link.kind = readTerminatedString(attribute.value);
    });
}

Request linkRequest(std::uint16_t flags, std::int32_t index) {
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    header.ifi_index = index;
    Request request = makeRequest(RTM_GETLINK, flags, header);
    // Asks for the details of virtual functions as well; the body is then 16 + 8 = 24 bytes.
    appendAttribute(request, IFLA_EXT_MASK, std::uint32_t{RTEXT_FILTER_VF});
    return request;
}

} // namespace

namespace {

// What of a link message is kept: all of it for the link lines and the peer search, or only
// what a route line shows of its device. Every value is checked either way, so that a
// message fails the same whichever is kept.
enum class Keep { Every, Name };

//  +------------+--------+---------+-----------+-----------+------------------+
//  | ifi_family | pad    | ifi_type| ifi_index | ifi_flags | ifi_change       |
//  | 8 bits     | 8 bits | 16 bits | 32 bits   | 32 bits   | 32 bits          |
//  +------------+--------+---------+-----------+-----------+------------------+
//  then attributes: IFLA_IFNAME, IFLA_MTU, IFLA_ADDRESS, IFLA_LINK, IFLA_LINKINFO, ...
template <Keep keep> Result<LinkRecord> decodeLinkKeeping(Bytes payload) {
    auto header = readValue<ifinfomsg>(payload);
    if (!header) return malformed();
    LinkRecord link;
    link.index = header->ifi_index;
    link.flags = header->ifi_flags;

    // The header has to be read first: subspan needs a payload of at least those 16 bytes.
    auto walked = forEachAttribute(
        payload.subspan(NLMSG_ALIGN(sizeof(ifinfomsg))),
        [&](const Attribute& attribute) -> Result<void> {
            switch (attribute.type) {
            case IFLA_IFNAME:
                link.name = readTerminatedString(attribute.value);
                return {};
            case IFLA_MTU:
                return store(readU32Attribute(attribute.value), link.mtu);
            case IFLA_ADDRESS: {
                if constexpr (keep == Keep::Name) return {};
                const auto* first = reinterpret_cast<const std::uint8_t*>(attribute.value.data());
                const auto* last = first + attribute.value.size();
                // An address of zeros only, such as the loopback's six, leaves hardwareAddress as
                // it was, and so does an empty attribute; a single non-zero byte gets the whole
                // address stored.
                if (std::any_of(first, last, [](std::uint8_t b) { return b != 0; }))
                    link.hardwareAddress.assign(first, last);
                return {};
            }
            case IFLA_LINK:
                return store(readU32Attribute(attribute.value), link.parentIndex);
            case IFLA_LINK_NETNSID:
                return store(readS32Attribute(attribute.value), link.parentNamespaceId);
            case IFLA_LINKINFO:
                // The nested attributes are still walked, with a visitor that does nothing, so
                // that broken nesting is noticed here too.
                if constexpr (keep == Keep::Name)
                    return forEachAttribute(attribute.value, [](const Attribute&) {});
                return decodeLinkInfo(attribute.value, link);
            default:
                return {};
            }
        });
    if (!walked) return std::unexpected(walked.error());
    return link;
}

} // namespace

Result<LinkRecord> decodeLink(Bytes payload) {
    return decodeLinkKeeping<Keep::Every>(payload);
}

Result<std::vector<LinkRecord>> decodeLinks(const PayloadList& payloads) {
    return decodeRecordList(payloads, decodeLink);
}

Result<std::vector<LinkRecord>> listLinks() {
    return askKernel(linkRequest(NLM_F_REQUEST | NLM_F_DUMP, 0), RTM_NEWLINK, decodeLinks);
}

Result<LinkRecord> decodeLinkLookup(const PayloadList& payloads) {
    // A lookup by index has exactly one answer; an empty list, as a bare acknowledgement leaves,
    // fails here before payloads[0] is read.
    if (payloads.size() != 1) return malformed();
    return decodeLinkKeeping<Keep::Name>(payloads[0]);
}

Result<LinkRecord> linkByIndex(std::uint32_t index) {
    // With no expected type, takeDatagram collects a payload of whatever type answers. A reply
    // without NLM_F_MULTI finishes the exchange there, so the acknowledgement is not waited for.
    return askKernel(linkRequest(NLM_F_REQUEST | NLM_F_ACK, static_cast<std::int32_t>(index)),
                     std::nullopt, decodeLinkLookup);
}
