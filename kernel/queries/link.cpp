#include "kernel/queries/link.hpp"

#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <linux/if_link.h>
#include <linux/netdevice.h>
#include <linux/rtnetlink.h>
#include <span>
#include <sys/socket.h>

static_assert(HardwareAddress::capacity == MAX_ADDR_LEN);

namespace {

Request linkRequest(std::uint16_t flags, std::int32_t index) {
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    header.ifi_index = index;
    Request request = makeRequest(RTM_GETLINK, flags, header);
    // Without the statistics (summed over every CPU for every message), which no line shows:
    // the kernel builds and copies far less. A kernel that lacks the bit ignores it.
    appendAttribute(request, IFLA_EXT_MASK,
                    std::uint32_t{RTEXT_FILTER_VF | RTEXT_FILTER_SKIP_STATS});
    return request;
}

// What of a link message is kept: all of it for the link lines and the peer search, or only
// what a route line shows of its device. Every value is checked either way, so that a
// message fails the same whichever is kept.
enum class Keep { Every, Name };

// The attributes a link record is read from; every other type is skipped.
constexpr AttributeRule linkRules[] = {
    rule::string(IFLA_IFNAME),
    rule::number<std::uint32_t>(IFLA_MTU),
    rule::upTo(IFLA_ADDRESS, HardwareAddress::capacity),
    rule::number<std::uint32_t>(IFLA_LINK),
    rule::number<std::int32_t>(IFLA_LINK_NETNSID),
    rule::nested(IFLA_LINKINFO),
};

// Inside IFLA_LINKINFO.
constexpr AttributeRule linkInfoRules[] = {
    rule::string(IFLA_INFO_KIND),
};

// A device lookup keeps nothing from inside IFLA_LINKINFO and so does not parse it: the bounds
// there, which the nested rule checks, must be all that these rules ask of it.
static_assert(std::ranges::all_of(linkInfoRules,
                                  [](const AttributeRule& rule) {
                                      return rule.least == 0 && !rule.nested &&
                                             rule.most == std::numeric_limits<std::uint16_t>::max();
                                  }),
              "a rule inside IFLA_LINKINFO that the device lookup would not check");

// False for more bytes than the record holds; all zeros (the loopback device's) is no address.
bool keepHardwareAddress(Bytes value, HardwareAddress& address) {
    const std::span<const std::uint8_t> octets(reinterpret_cast<const std::uint8_t*>(value.data()),
                                               value.size());
    if (std::all_of(octets.begin(), octets.end(), [](std::uint8_t b) { return b == 0; }))
        return true;
    return address.assign(octets);
}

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

    const auto attributes = parseAttributes<linkRules>(payload.subspan(NLMSG_ALIGN(sizeof header)));
    if (!attributes) return false;
    if (const auto name = attributes->string(IFLA_IFNAME)) link.name = *name;
    if (const auto mtu = attributes->number<std::uint32_t>(IFLA_MTU)) link.mtu = *mtu;
    if (const auto parent = attributes->number<std::uint32_t>(IFLA_LINK))
        link.parentIndex = *parent;
    link.parentNamespaceId = attributes->number<std::int32_t>(IFLA_LINK_NETNSID);
    if constexpr (keep == Keep::Every) {
        if (const auto address = attributes->value(IFLA_ADDRESS))
            if (!keepHardwareAddress(*address, link.hardwareAddress)) return false;
        if (const auto linkInfo = attributes->value(IFLA_LINKINFO)) {
            const auto info = parseAttributes<linkInfoRules>(*linkInfo);
            if (!info) return false;
            if (const auto kind = info->string(IFLA_INFO_KIND)) link.kind = *kind;
        }
    }
    return true;
}

} // namespace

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
    // With no expected type, takeDatagram collects a payload of whatever type answers. A reply
    // without NLM_F_MULTI finishes the exchange there, so the acknowledgement is not waited for.
    return askKernel(linkRequest(NLM_F_REQUEST | NLM_F_ACK, static_cast<std::int32_t>(index)),
                     std::nullopt, decodeLinkLookup);
}
