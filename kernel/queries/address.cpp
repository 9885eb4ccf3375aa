#include "kernel/queries/address.hpp"

#include "kernel/netlink/attribute_values.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"
#include "kernel/queries/record_list.hpp"

#include <cerrno>
#include <cstddef>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

//  +------------+---------------+-----------+-----------+------------+
//  | ifa_family | ifa_prefixlen | ifa_flags | ifa_scope | ifa_index  |
//  | 8 bits     | 8 bits        | 8 bits    | 8 bits    | 32 bits    |
//  +------------+---------------+-----------+-----------+------------+
//  then attributes: IFA_ADDRESS, IFA_LOCAL, IFA_LABEL, IFA_BROADCAST, IFA_CACHEINFO, ...
Result<AddressRecord> decodeAddress(Bytes payload) {
    auto header = readValue<ifaddrmsg>(payload);
    if (!header) return malformed();
    AddressRecord record;
    record.linkIndex = header->ifa_index;
    record.family = header->ifa_family;

    std::optional<IPv4Address> address;
    std::optional<IPv4Address> local;
    // Only IPv4 records are shown; other families' values need not be four bytes. The walk
    // visits every attribute of every address of the host once per link, so the visit only
    // notes a bad size and the failure is raised after the walk.
    bool badSize = false;
    auto walked = forEachAttribute(
        payload.subspan(NLMSG_ALIGN(sizeof(ifaddrmsg))), [&](const Attribute& attribute) {
            if (attribute.type != IFA_ADDRESS && attribute.type != IFA_LOCAL) return;
            if (record.family != AF_INET) return;
            auto value = copyIPv4(attribute.value);
            if (!value) badSize = true;
            (attribute.type == IFA_ADDRESS ? address : local) = value;
        });
    if (!walked) return std::unexpected(walked.error());
    if (badSize) return malformed();

    if (local && local != address) {
        // Point to point: IFA_ADDRESS is the peer; show our own side as a host address.
        record.address = local;
        record.prefixLength = 32;
    } else if (address && header->ifa_prefixlen <= 32) {
        record.address = address;
        record.prefixLength = header->ifa_prefixlen;
    }
    return record;
}

Result<std::vector<AddressRecord>> addressesOfLink(const PayloadList& payloads,
                                                   std::uint32_t linkIndex) {
    return decodeRecordList(payloads, decodeAddress, [linkIndex](const AddressRecord& record) {
        return record.linkIndex == linkIndex && record.family == AF_INET;
    });
}

Request addressRequest(std::uint32_t linkIndex) {
    ifaddrmsg header{};
    header.ifa_family = AF_INET;
    header.ifa_index = linkIndex;
    Request request = makeRequest(RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, header);
    request.kernelFilter = BodyField{offsetof(ifaddrmsg, ifa_index), sizeof header.ifa_index};
    return request;
}

bool linkGone(const Failure& failure) {
    return failure.kind == FailureKind::KernelReply && failure.errorNumber == ENODEV;
}

Result<std::vector<AddressRecord>> listIPv4Addresses(const LinkRecord& link) {
    const auto index = static_cast<std::uint32_t>(link.index);
    auto addresses =
        askKernel(addressRequest(index), RTM_NEWADDR, [index](const PayloadList& payloads) {
            return addressesOfLink(payloads, index);
        });
    // The dump the kernel filters for a link that has gone since the link dump ends with
    // ENODEV, where the whole dump would hold none of its addresses: the same answer.
    if (!addresses && linkGone(addresses.error())) return std::vector<AddressRecord>{};
    return addresses;
}
