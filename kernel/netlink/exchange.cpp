#include "kernel/netlink/exchange.hpp"

#include "kernel/netlink/attempts.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace {

constexpr std::chrono::seconds ioLimit{60};

// Process-wide, because every query of the run shares them and each opens a socket of its
// own: the sequence counter, so that each request gets a number no earlier reply of the run
// carries; the receive room (runReceiveRoom); the before-query hook, set once by the report,
// which owns the output the exchange must not hold back while it waits on the kernel. The
// tool runs one thread by design, so nothing guards them.
std::uint32_t sequenceCounter = 0;
std::size_t receiveRoom = 65536;
BeforeQueryHook beforeQuery = nullptr;

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or the deadline passes.
Result<void> waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return systemFailure(EAGAIN);
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return {};
        if (ready == 0) return systemFailure(EAGAIN);
        if (errno != EINTR) return systemFailure(errno);
    }
}

Result<void> sendRequest(int fd, Bytes wire) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<Clock::time_point> deadline; // read the clock only once a send would block
    for (;;) {
        const ssize_t sent = ::sendto(fd, wire.data(), wire.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
        if (sent >= 0) return {};
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return systemFailure(errno);
        if (!deadline) deadline = Clock::now() + ioLimit;
        if (auto ready = waitFor(fd, POLLOUT, *deadline); !ready) return ready;
    }
}

Result<std::uint32_t> ownPortId(int fd) {
    sockaddr_nl local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) < 0)
        return systemFailure(errno);
    return local.nl_pid;
}

struct Datagram {
    std::size_t length = 0; // the whole datagram's, also when longer than the room
    std::uint32_t senderPortId = 0;
};

// One datagram into `area`. MSG_TRUNC makes the call return the whole length even when it is
// longer than the room, so a datagram that did not fit is known without a second call to peek
// at it. Interrupted, it is made again; one that would block waits, up to a minute.
Result<Datagram> receiveDatagram(int fd, std::span<std::byte> area) {
    std::optional<Clock::time_point> deadline; // as for the send: only once a receive would block
    for (;;) {
        sockaddr_nl sender{};
        socklen_t length = sizeof sender;
        const ssize_t received = ::recvfrom(fd, area.data(), area.size(), MSG_TRUNC,
                                            reinterpret_cast<sockaddr*>(&sender), &length);
        if (received >= 0) return Datagram{static_cast<std::size_t>(received), sender.nl_pid};
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return systemFailure(errno);
        if (!deadline) deadline = Clock::now() + ioLimit;
        if (auto ready = waitFor(fd, POLLIN, *deadline); !ready)
            return std::unexpected(std::move(ready.error()));
    }
}

} // namespace

Result<QuerySocket> openQuerySocket(bool strict) {
    if (beforeQuery) beforeQuery();
    QuerySocket socket{FileDescriptor(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)),
                       false, std::nullopt};
    if (!socket.fd.valid()) return systemFailure(errno);
    if (::fcntl(socket.fd.get(), F_SETFL, O_NONBLOCK) < 0) return systemFailure(errno);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(socket.fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0)
        return systemFailure(errno);
    // A kernel before strict checking, or any other refusal, leaves the socket as it was: the
    // dump then comes whole, and the query's own filter keeps what it asked for.
    if (strict) {
        const int on = 1;
        socket.strict =
            ::setsockopt(socket.fd.get(), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &on, sizeof on) == 0;
    }
    return socket;
}

Result<Exchanged> receiveReplies(int fd, const ReplyRules& rules, std::size_t room) {
    Exchanged exchanged;
    ReplyState state;
    while (!state.finished) {
        auto datagram = receiveDatagram(fd, exchanged.payloads.receiveArea(room));
        if (!datagram) return std::unexpected(std::move(datagram.error()));
        if (datagram->length > room)
            return std::unexpected(Failure{systemErrorText(EMSGSIZE), FailureKind::Truncated,
                                           EMSGSIZE, datagram->length});
        const ReplyCheck check =
            takeReceived(exchanged.payloads.keepReceived(datagram->length), datagram->senderPortId,
                         rules, state, exchanged.payloads);
        if (check.fault != ReplyFault::None) return std::unexpected(replyFailure(check, rules));
    }
    // Replies of a dump that a change interrupted cannot be pieced together.
    if (state.interrupted) return interruptedDump();
    exchanged.datagrams = std::move(state.datagrams);
    return exchanged;
}

Result<Exchanged> exchangeOn(QuerySocket& socket, const Request& request,
                             std::optional<std::uint16_t> expectedType, std::size_t room) {
    const std::uint32_t sequence = ++sequenceCounter;
    const EncodedRequest wire = encodeRequest(request, sequence, socket.strict);
    if (auto sent = sendRequest(socket.fd.get(), wire.bytes()); !sent)
        return std::unexpected(std::move(sent.error()));
    if (!socket.portId) {
        auto portId = ownPortId(socket.fd.get());
        if (!portId) return std::unexpected(std::move(portId.error()));
        socket.portId = *portId;
    }
    return receiveReplies(socket.fd.get(), ReplyRules{sequence, *socket.portId, expectedType},
                          room);
}

std::size_t& runReceiveRoom() {
    return receiveRoom;
}

Result<PayloadList> executeRequest(const Request& request,
                                   std::optional<std::uint16_t> expectedType) {
    return attemptWhileRepeatable(
        [&](std::size_t room) -> Result<PayloadList> {
            auto socket = openQuerySocket(request.kernelFilter.has_value());
            if (!socket) return std::unexpected(std::move(socket.error()));
            auto exchanged = exchangeOn(*socket, request, expectedType, room);
            if (!exchanged) return std::unexpected(std::move(exchanged.error()));
            return std::move(exchanged->payloads);
        },
        receiveRoom);
}

void setBeforeQueryHook(BeforeQueryHook hook) {
    beforeQuery = hook;
}
