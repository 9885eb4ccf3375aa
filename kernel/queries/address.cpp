#include "kernel/queries/address.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/attempts.hpp"
#include "kernel/netlink/attribute_values.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/netlink/exchange.hpp"
#include "kernel/queries/address_answer.hpp"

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

    // Each address as its four bytes and whether it came, in two variables of their own rather
    // than one chosen by reference, so that the walk keeps them in registers.
    std::uint32_t address = 0;
    std::uint32_t local = 0;
    bool hasAddress = false;
    bool hasLocal = false;
    // Only IPv4 records are shown; other families' values need not be four bytes.
    const bool inet = record.family == AF_INET;
    const bool walked = walkAttributes(
        payload.subspan(NLMSG_ALIGN(sizeof(ifaddrmsg))), [&](const Attribute& attribute) {
            if (!inet) return true;
            if (attribute.type == IFA_ADDRESS)
                return hasAddress = copyIPv4(attribute.value, address);
            if (attribute.type == IFA_LOCAL) return hasLocal = copyIPv4(attribute.value, local);
            return true;
        });
    if (!walked) return false;

    IPv4Address shown{};
    if (hasLocal && !(hasAddress && local == address)) {
        // Point to point: IFA_ADDRESS is the peer; show our own side as a host address.
        std::memcpy(shown.data(), &local, sizeof local);
        record.address = shown;
        record.prefixLength = 32;
    } else if (hasAddress && header.ifa_prefixlen <= 32) {
        std::memcpy(shown.data(), &address, sizeof address);
        record.address = shown;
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

Result<AddressList> addressesOfLink(const PayloadList& payloads, std::uint32_t linkIndex) {
    auto answer = answerOf(payloads, {}, linkIndex, DumpRooms{});
    if (!answer) return std::unexpected(std::move(answer.error()));
    return std::move(answer->records);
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

// One ask on `socket` and the link's answer in it. A dump the kernel flagged is asked again.
Result<AddressAnswer> askAddresses(QuerySocket& socket, const Request& request,
                                   std::uint32_t linkIndex, std::size_t room) {
    auto exchanged = exchangeOn(socket, request, RTM_NEWADDR, room);
    if (!exchanged) return std::unexpected(std::move(exchanged.error()));
    if (exchanged->interrupted) return interruptedDump();
    static const DumpRooms rooms = dumpRoomsForPage(static_cast<std::size_t>(::getpagesize()));
    return answerOf(exchanged->payloads, exchanged->datagrams, linkIndex, rooms);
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
    auto first = askAddresses(*socket, request, linkIndex, room);
    if (!first) return std::unexpected(std::move(first.error()));
    if (first->cuts.empty()) return std::move(first->records);
    auto second = askAddresses(*socket, request, linkIndex, room);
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
