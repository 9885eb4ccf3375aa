#include "kernel/queries/address.hpp"

#include "kernel/netlink/attributes.hpp"
#include "kernel/queries/query.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

// Process-wide, for the reasons PayloadList's spare is (payload_list.cpp): a run is one thread,
// and a thread-local one would be registered inside a query, where running short of memory
// aborts. Constant-initialised.
constinit std::vector<AddressRecord> AddressList::spare_;

namespace {

// The attributes an IPv4 address record is read from.
constexpr AttributeRule ipv4AddressRules[] = {
    rule::ipv4(IFA_ADDRESS),
    rule::ipv4(IFA_LOCAL),
};

// Only IPv4 records are shown; other families' values need not be four bytes, so none is
// read, though their list is checked all the same.
constexpr std::array<AttributeRule, 0> otherFamilyRules{};

//  +------------+---------------+-----------+-----------+------------+
//  | ifa_family | ifa_prefixlen | ifa_flags | ifa_scope | ifa_index  |
//  | 8 bits     | 8 bits        | 8 bits    | 8 bits    | 32 bits    |
//  +------------+---------------+-----------+-----------+------------+
//  then attributes: IFA_ADDRESS, IFA_LOCAL, IFA_LABEL, IFA_BROADCAST, IFA_CACHEINFO, ...
// Decodes one payload into `record`; false when it is malformed, which for an address has one
// text, "invalid argument". Every address of the host passes here once per link, so nothing
// is built on the way for a failure.
bool decodeAddressInto(Bytes payload, AddressRecord& record) {
    ifaddrmsg header{};
    if (payload.size() < sizeof header) return false;
    std::memcpy(&header, payload.data(), sizeof header);
    record.linkIndex = header.ifa_index;
    record.family = header.ifa_family;

    const Bytes list = payload.subspan(NLMSG_ALIGN(sizeof header));
    if (record.family != AF_INET) return parseAttributes<otherFamilyRules>(list).has_value();
    const auto attributes = parseAttributes<ipv4AddressRules>(list);
    if (!attributes) return false;
    const std::optional<IPv4Address> address = attributes->ipv4(IFA_ADDRESS);
    const std::optional<IPv4Address> local = attributes->ipv4(IFA_LOCAL);
    if (local && local != address) {
        // Point to point: IFA_ADDRESS is the peer; show our own side as a host address.
        record.address = local;
        record.prefixLength = 32;
    } else if (address && header.ifa_prefixlen <= 32) {
        record.address = address;
        record.prefixLength = header.ifa_prefixlen;
    }
    return true;
}

} // namespace

Result<AddressRecord> decodeAddress(Bytes payload) {
    AddressRecord record;
    if (!decodeAddressInto(payload, record)) return malformed();
    return record;
}

// Each record is decoded in place and copied into the list only when it is the link's. One
// result throughout, so that it is built where the caller wants it.
Result<AddressList> addressesOfLink(const PayloadList& payloads, std::uint32_t linkIndex) {
    Result<AddressList> records;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        AddressRecord record;
        if (!decodeAddressInto(payloads[i], record)) {
            records = malformed();
            break;
        }
        if (record.linkIndex == linkIndex && record.family == AF_INET) records->push_back(record);
    }
    return records;
}

namespace {

// The request with ifa_index zero: AF_INET and zeros, then the index the kernel filters on.
constexpr Request addressDumpOfNoLink() noexcept {
    ifaddrmsg header{};
    header.ifa_family = AF_INET;
    Request request = makeRequest(RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, header);
    request.kernelFilter = BodyField{offsetof(ifaddrmsg, ifa_index), sizeof header.ifa_index};
    return request;
}

void setLinkIndex(Request& request, std::uint32_t linkIndex) {
    std::memcpy(request.storage.data() + offsetof(ifaddrmsg, ifa_index), &linkIndex,
                sizeof linkIndex);
}

// The one request every link's query sends, given that link's index: a request made anew is
// a hundred bytes cleared and filled, for each link. Process-wide, as a run is one thread.
constinit Request addressDump = addressDumpOfNoLink();

} // namespace

Request addressRequest(std::uint32_t linkIndex) {
    Request request = addressDumpOfNoLink();
    setLinkIndex(request, linkIndex);
    return request;
}

bool linkGone(const Failure& failure) {
    return failure.kind == FailureKind::KernelReply && failure.errorNumber == ENODEV;
}

Result<AddressList> listIPv4Addresses(const LinkRecord& link) {
    const auto index = static_cast<std::uint32_t>(link.index);
    setLinkIndex(addressDump, index);
    auto addresses = askKernel(addressDump, RTM_NEWADDR, [index](const PayloadList& payloads) {
        return addressesOfLink(payloads, index);
    });
    // The dump the kernel filters for a link that has gone since the link dump ends with
    // ENODEV, where the whole dump would hold none of its addresses: the same answer.
    if (!addresses && linkGone(addresses.error())) addresses.emplace();
    return addresses;
}
