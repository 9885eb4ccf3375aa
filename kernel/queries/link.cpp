#include "kernel/queries/link.hpp"

#include "kernel/netlink/attribute_values.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <linux/if_link.h>
#include <linux/netdevice.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

static_assert(HardwareAddress::capacity == MAX_ADDR_LEN);

namespace {

Request linkRequest(std::uint16_t flags, std::int32_t index) {
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    header.ifi_index = index;
    Request request = makeRequest(RTM_GETLINK, flags, header);
    appendAttribute(request, IFLA_EXT_MASK, std::uint32_t{RTEXT_FILTER_VF});
    return request;
}

// What of a link message is kept: all of it for the link lines and the peer search, or only
// what a route line shows of its device. Every value is checked either way, so that a
// message fails the same whichever is kept.
enum class Keep { Every, Name };

// Flattened: the nested walk runs once a link message, and as a call of its own it cost its
// frame and canary more than the walk of its two or three attributes.
[[gnu::flatten]] bool readLinkInfo(Bytes nested, std::optional<std::string>* kind) {
    return walkAttributes(nested, [kind](const Attribute& attribute) {
        if (kind != nullptr && attribute.type == IFLA_INFO_KIND)
            *kind = readTerminatedString(attribute.value);
        return true;
    });
}

bool readHardwareAddress(Bytes value, HardwareAddress& address) {
    if (value.size() > HardwareAddress::capacity) return false;
    const std::span<const std::uint8_t> octets(reinterpret_cast<const std::uint8_t*>(value.data()),
                                               value.size());
    // All zeros (the loopback device's) is no address.
    if (std::all_of(octets.begin(), octets.end(), [](std::uint8_t b) { return b == 0; }))
        return true;
    return address.assign(octets);
}

// The attribute types a link record is read from: most of a link message's forty-odd
// attributes are none of them, and one look in this table passes them over.
constexpr auto readTypes = [] {
    std::array<bool, IFLA_LINK_NETNSID + 1> read{};
    for (const int type :
         {IFLA_IFNAME, IFLA_MTU, IFLA_ADDRESS, IFLA_LINK, IFLA_LINK_NETNSID, IFLA_LINKINFO})
        read[type] = true;
    return read;
}();

//  +------------+--------+---------+-----------+-----------+------------------+
//  | ifi_family | pad    | ifi_type| ifi_index | ifi_flags | ifi_change       |
//  | 8 bits     | 8 bits | 16 bits | 32 bits   | 32 bits   | 32 bits          |
//  +------------+--------+---------+-----------+-----------+------------------+
//  then attributes: IFLA_IFNAME, IFLA_MTU, IFLA_ADDRESS, IFLA_LINK, IFLA_LINKINFO, ...
// Decodes into `link`, which starts with the defaults; false for a malformed message.
template <Keep keep> bool decodeLinkInto(Bytes payload, LinkRecord& link) {
    if (payload.size() < sizeof(ifinfomsg)) return false;
    ifinfomsg header;
    std::memcpy(&header, payload.data(), sizeof header);
    link.index = header.ifi_index;
    link.flags = header.ifi_flags;

    return walkAttributes(
        payload.subspan(NLMSG_ALIGN(sizeof(ifinfomsg))), [&link](const Attribute& attribute) {
            if (attribute.type > IFLA_LINK_NETNSID || !readTypes[attribute.type]) return true;
            switch (attribute.type) {
            case IFLA_IFNAME:
                link.name = readTerminatedString(attribute.value);
                return true;
            case IFLA_MTU:
                return readNumber(attribute.value, link.mtu);
            case IFLA_ADDRESS:
                if constexpr (keep == Keep::Name)
                    return attribute.value.size() <= HardwareAddress::capacity;
                return readHardwareAddress(attribute.value, link.hardwareAddress);
            case IFLA_LINK:
                return readNumber(attribute.value, link.parentIndex);
            case IFLA_LINK_NETNSID: {
                std::int32_t id = 0;
                if (!readNumber(attribute.value, id)) return false;
                link.parentNamespaceId = id;
                return true;
            }
            case IFLA_LINKINFO:
                return readLinkInfo(attribute.value, keep == Keep::Every ? &link.kind : nullptr);
            default:
                return true;
            }
        });
}

} // namespace

Result<LinkRecord> decodeLink(Bytes payload) {
    LinkRecord link;
    if (!decodeLinkInto<Keep::Every>(payload, link)) return malformed();
    return link;
}

// Every record is decoded in its place in the list, so that none is moved.
Result<std::vector<LinkRecord>> decodeLinks(const PayloadList& payloads) {
    std::vector<LinkRecord> links(payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i)
        if (!decodeLinkInto<Keep::Every>(payloads[i], links[i])) return malformed();
    return links;
}

Result<std::vector<LinkRecord>> listLinks() {
    return askKernel(linkRequest(NLM_F_REQUEST | NLM_F_DUMP, 0), RTM_NEWLINK, decodeLinks);
}

Result<LinkRecord> decodeLinkLookup(const PayloadList& payloads) {
    if (payloads.size() != 1) return malformed();
    LinkRecord link;
    if (!decodeLinkInto<Keep::Name>(payloads[0], link)) return malformed();
    return link;
}

Result<LinkRecord> linkByIndex(std::uint32_t index) {
    return askKernel(linkRequest(NLM_F_REQUEST | NLM_F_ACK, static_cast<std::int32_t>(index)),
                     std::nullopt, decodeLinkLookup);
}
