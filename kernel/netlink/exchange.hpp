#pragma once

#include "kernel/failure.hpp"
#include "kernel/file_descriptor.hpp"
#include "kernel/netlink/payload_list.hpp"
#include "kernel/netlink/reply.hpp"
#include "kernel/netlink/request.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// An rtnetlink socket of the calling thread's network namespace as it was when the socket
// was opened, for one query: closed when it goes, on every path.
struct QuerySocket {
    FileDescriptor fd;
    // Strict checking is on (NETLINK_GET_STRICT_CHK): the kernel reads a dump request's filter.
    bool strict = false;
    // The socket's own, asked once its first request is sent.
    std::optional<std::uint32_t> portId;
};

// Opens one (close-on-exec, non-blocking, bound to a port the kernel picks) and, when
// `strict`, asks for strict checking; a socket that refuses it is kept without.
[[nodiscard]] Result<QuerySocket> openQuerySocket(bool strict);

// What one exchange saw: the payloads of the replies (of `expectedType` when given, otherwise
// of every type but NLMSG_DONE and NLMSG_ERROR) and each datagram that carried any.
struct Exchanged {
    PayloadList payloads;
    std::vector<DatagramRecords> datagrams;
};

// Sends `request` on `socket` with the next sequence number of the run and takes its replies
// until the last (receiveReplies). The request's filter goes out
// as zeros on a socket without strict checking.
[[nodiscard]] Result<Exchanged> exchangeOn(QuerySocket& socket, const Request& request,
                                           std::optional<std::uint16_t> expectedType,
                                           std::size_t room);

// Takes the replies to the request sent with `rules` from `fd`, each datagram received in
// `room`, waiting for each up to a minute, until the last. A dump the kernel flagged as
// interrupted fails as Interrupted. A datagram longer than `room` fails as Truncated with its
// whole length: it is gone, and only asking again with that much room gets it.
[[nodiscard]] Result<Exchanged> receiveReplies(int fd, const ReplyRules& rules, std::size_t room);

// The room every datagram of the run is received in: it starts at what every reply on most
// hosts fits in and grows when one is longer (a link with many virtual functions makes a
// message of more than 64 KiB), so that only the first query to meet one asks again.
[[nodiscard]] std::size_t& runReceiveRoom();

// One query of one request: a fresh socket for each attempt, so that nothing of an earlier
// one is read. An interrupted dump is asked again, a few times at most, and a datagram longer
// than the room is asked again with more room (kernel/netlink/attempts.hpp).
[[nodiscard]] Result<PayloadList> executeRequest(const Request& request,
                                                 std::optional<std::uint16_t> expectedType);

// Called just before each request is sent, so that output printed so far reaches the
// reader before the tool waits on the kernel.
using BeforeQueryHook = void (*)();
void setBeforeQueryHook(BeforeQueryHook hook);
