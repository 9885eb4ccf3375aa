#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/payload_list.hpp"
#include "kernel/netlink/request.hpp"

#include <cstdint>
#include <optional>

// Sends one request on a fresh rtnetlink socket of the calling thread's current network
// namespace and returns the payloads of the replies: those of `expectedType` when given,
// otherwise of every type but NLMSG_DONE and NLMSG_ERROR. The socket is closed on every path.
// An interrupted dump is asked again on a fresh socket with the next sequence number, a few
// times at most; a datagram longer than the room it was received in is asked again with more
// room, up to a bound; a dump the kernel filtered whose records came in more than one datagram
// stands only when asked once more it gives the same records (kernel/netlink/attempts.hpp).
[[nodiscard]] Result<PayloadList> executeRequest(const Request& request,
                                                 std::optional<std::uint16_t> expectedType);

struct Datagram {
    Bytes bytes;
    std::uint32_t senderPortId;
};

// Receives the next datagram on `fd` into `payloads`' buffer, waiting for it up to a minute.
// One longer than `room` fails as Truncated with its whole length: it is gone, and only
// asking again with that much room gets it.
[[nodiscard]] Result<Datagram> receiveDatagram(int fd, PayloadList& payloads, std::size_t room);

// Called just before each request is sent, so that output printed so far reaches the
// reader before the tool waits on the kernel.
using BeforeQueryHook = void (*)();
void setBeforeQueryHook(BeforeQueryHook hook);
