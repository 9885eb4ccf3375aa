#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/payload_list.hpp"
#include "kernel/netlink/reply.hpp"
#include "kernel/queries/address.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Whether one answer of the kernel's to a link's address dump can be taken as it is.
//
// The kernel sends a dump as one datagram for each walk of the list, and resumes each walk at
// the count of records it has sent. A datagram is one walk and holds each record that stays
// exactly once, but where two walks meet, an address added or removed before that point
// meanwhile makes the next walk repeat or skip the record there. The kernel flags that only in
// the unfiltered dump, and there not always. So an answer stands alone only when no two walks
// met inside or beside its records; otherwise it stands when a second answer, cut at other
// records, prints the same (confirms).

// The rooms the kernel builds a dump's datagrams in: the first datagram of a socket that has
// not yet received into a larger buffer gets a page's worth (at most 8 KiB), each later one as
// much as the socket's largest receive so far, up to 32 KiB; less what every buffer of the
// kernel's keeps for itself (320 bytes on 64-bit machines).
struct DumpRooms {
    std::size_t first = 0;
    std::size_t largest = 0;
};
[[nodiscard]] DumpRooms dumpRoomsForPage(std::size_t pageSize);

// The longest message the kernel builds for an IPv4 address: nlmsghdr, ifaddrmsg, IFA_ADDRESS,
// IFA_LOCAL and IFA_BROADCAST, IFA_LABEL of IFNAMSIZ, IFA_FLAGS, IFA_PROTO, IFA_RT_PRIORITY,
// IFA_CACHEINFO.
inline constexpr std::size_t longestAddressMessage = 16 + 8 + 3 * 8 + 20 + 8 + 8 + 8 + 20;

// The room an answer's last datagram was built in: the first room when it was the first
// datagram of a fresh socket, else the largest, since the socket had received into our room
// (at least 64 KiB) by the time the kernel built it. Judged by the socket's history, not by the
// datagram's length: a short last datagram of a primed socket was not built in the first room.
// A kernel that could not get the largest room at once builds in the first instead; a full
// datagram of that kind, taken for a short one, loses records only if a change moved them past
// the walk's end in that very gap, in each of two asks.
[[nodiscard]] std::size_t lastDatagramRoom(const DumpRooms& rooms, bool freshSocket,
                                           std::size_t datagrams);

// Whether a walk may have ended because the datagram of `length` bytes, built in `room`, had no
// room for another record, rather than at the end of the list; then the next walk, which finds
// the list's end, may have skipped what a change moved past it.
[[nodiscard]] bool mayBeFull(std::size_t length, std::size_t room);

// One answer for one link: its records, and the positions among them where two walks met
// (k: before the link's record k), in order.
struct AddressAnswer {
    AddressList records;
    std::vector<std::size_t> cuts;
};

// The link's records among `payloads` (AF_INET only; any payload that does not decode fails
// the whole answer) and where the walks met among them: after each datagram but the last,
// and after the last when it may have been full in `lastRoom`, wherever that falls inside the
// link's records or right before or after them. Elsewhere in a dump of every link, a meeting
// moves no record of this one.
[[nodiscard]] Result<AddressAnswer> answerOf(const PayloadList& payloads,
                                             std::span<const DatagramRecords> datagrams,
                                             std::uint32_t linkIndex, std::size_t lastRoom);

// Two answers confirm each other when they print the same (each record's address and prefix
// length, in order) and their walks met at no common position. Each record that stays is then
// printed exactly once: one missing or twice would need a meeting of both answers beside it,
// at one position or with only changed records between their meetings, each seen on one side
// of that record by one answer and on the other side by the other.
[[nodiscard]] bool confirms(const AddressAnswer& first, const AddressAnswer& second);
