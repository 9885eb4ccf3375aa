#include "kernel/queries/address.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/attempts.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/netlink/exchange.hpp"
#include "kernel/queries/address_answer.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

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

namespace {

// One ask on `socket` and the link's answer in it; `freshSocket` when nothing has been received
// on the socket before.
Result<AddressAnswer> askAddresses(QuerySocket& socket, const Request& request,
                                   std::uint32_t linkIndex, std::size_t room, bool freshSocket) {
    auto exchanged = exchangeOn(socket, request, RTM_NEWADDR, room);
    if (!exchanged) return std::unexpected(std::move(exchanged.error()));
    static const DumpRooms rooms = dumpRoomsForPage(static_cast<std::size_t>(::getpagesize()));
    return answerOf(exchanged->payloads, exchanged->datagrams, linkIndex,
                    lastDatagramRoom(rooms, freshSocket, exchanged->datagrams.size()));
}

// One attempt: an answer that stands alone, or one confirmed by a second ask on the same
// socket. That socket has by then received into a full-size room, so the kernel builds its
// first datagram at full size too and the walks of the second answer meet at other records;
// where they do not (the kernel could not get the room at once), the attempt fails as an
// interrupted dump and the next one, on a fresh socket, tries again.
Result<AddressList> confirmedAddresses(const Request& request, std::uint32_t linkIndex,
                                       std::size_t room) {
    auto socket = openQuerySocket(true);
    if (!socket) return std::unexpected(std::move(socket.error()));
    auto first = askAddresses(*socket, request, linkIndex, room, true);
    if (!first) return std::unexpected(std::move(first.error()));
    if (first->cuts.empty()) return std::move(first->records);
    auto second = askAddresses(*socket, request, linkIndex, room, false);
    if (!second) return std::unexpected(std::move(second.error()));
    if (second->cuts.empty() || confirms(*first, *second)) return std::move(second->records);
    return interruptedDump();
}

} // namespace

Result<AddressList> listIPv4Addresses(const LinkRecord& link) {
    const auto index = static_cast<std::uint32_t>(link.index);
    const Request request = addressRequest(index);
    auto addresses = guardAllocation([&] {
        return attemptWhileRepeatable(
            [&](std::size_t room) { return confirmedAddresses(request, index, room); },
            runReceiveRoom());
    });
    // The dump the kernel filters for a link that has gone since the link dump ends with
    // ENODEV, where the whole dump would hold none of its addresses: the same answer.
    if (!addresses && linkGone(addresses.error())) addresses.emplace();
    return addresses;
}
