#include "kernel/netlink/exchange.hpp"

#include "kernel/file_descriptor.hpp"
#include "kernel/netlink/attempts.hpp"
#include "kernel/netlink/reply.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/netlink.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace {

constexpr std::chrono::seconds ioLimit{60};

// Process-wide, because every query of the run shares them and each opens a socket of its
// own. The sequence counter: each request gets a number no earlier reply of the run
// carries. The receive room: it starts at what every reply on most hosts fits in and grows
// when a datagram is longer (a link with many virtual functions or alternative names makes a
// message of more than 64 KiB), so that only the first query to meet one pays for asking
// again. The before-query hook: set once by the report, which owns the output the exchange
// must not hold back while it waits on the kernel. The tool runs one thread by design, so
// nothing guards them.
std::uint32_t sequenceCounter = 0;
std::size_t receiveRoom = 65536;
BeforeQueryHook beforeQuery = nullptr;

using Clock = std::chrono::steady_clock;

// The failure of the system call that just failed, built out of the common path: every query
// passes a handful of calls that almost never fail. Called before anything else can set errno.
[[gnu::cold, gnu::noinline]] std::unexpected<Failure> lastCallFailure() {
    return systemFailure(errno);
}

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
        if (errno != EAGAIN && errno != EWOULDBLOCK) return lastCallFailure();
        if (!deadline) deadline = Clock::now() + ioLimit;
        if (auto ready = waitFor(fd, POLLOUT, *deadline); !ready) return ready;
    }
}

Result<std::uint32_t> ownPortId(int fd) {
    sockaddr_nl local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) < 0)
        return lastCallFailure();
    return local.nl_pid;
}

// A datagram of `length` bytes that did not fit in the room it was received in.
[[gnu::cold, gnu::noinline]] std::unexpected<Failure> truncatedDatagram(std::size_t length) {
    return std::unexpected(
        Failure{systemErrorText(EMSGSIZE), FailureKind::Truncated, EMSGSIZE, length});
}

// One receive into `area`: the datagram's whole length, or -1 with errno set. MSG_TRUNC makes
// the call return the whole length even when it is longer than the room, so a datagram that
// did not fit is known without a second call per datagram to peek at it.
[[gnu::always_inline]] inline ssize_t receiveInto(int fd, std::span<std::byte> area,
                                                  std::uint32_t& senderPortId) {
    sockaddr_nl sender{};
    socklen_t length = sizeof sender;
    const ssize_t received = ::recvfrom(fd, area.data(), area.size(), MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&sender), &length);
    senderPortId = sender.nl_pid;
    return received;
}

// The rest of a receive whose first call failed: interrupted, it is made again; one that would
// block waits (up to a minute) and is made again; any other failure ends it. Out of line, as
// a dump is produced as it is asked for and its datagrams are almost always there already.
[[gnu::noinline]] Result<std::size_t> receiveAfterFailure(int fd, std::span<std::byte> area,
                                                          std::uint32_t& senderPortId) {
    std::optional<Clock::time_point> deadline; // as for the send: only once a receive would block
    for (;;) {
        if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) return lastCallFailure();
            if (!deadline) deadline = Clock::now() + ioLimit;
            if (auto ready = waitFor(fd, POLLIN, *deadline); !ready)
                return std::unexpected(std::move(ready.error()));
        }
        const ssize_t received = receiveInto(fd, area, senderPortId);
        if (received >= 0) return static_cast<std::size_t>(received);
    }
}

// One datagram, received straight into the reply's own buffer (see PayloadList): its length
// in `length`, or the failure. One longer than `area` fails as Truncated.
[[gnu::always_inline]] inline Result<void>
receiveOne(int fd, std::span<std::byte> area, std::size_t& length, std::uint32_t& senderPortId) {
    const ssize_t received = receiveInto(fd, area, senderPortId);
    if (received >= 0) [[likely]] {
        length = static_cast<std::size_t>(received);
    } else {
        auto again = receiveAfterFailure(fd, area, senderPortId);
        if (!again) return std::unexpected(std::move(again.error()));
        length = *again;
    }
    if (length > area.size()) [[unlikely]]
        return truncatedDatagram(length);
    return {};
}

} // namespace

Result<Datagram> receiveDatagram(int fd, PayloadList& payloads, std::size_t room) {
    std::size_t length = 0;
    std::uint32_t senderPortId = 0;
    if (auto received = receiveOne(fd, payloads.receiveArea(room), length, senderPortId); !received)
        return std::unexpected(std::move(received.error()));
    return Datagram{payloads.keepReceived(length), senderPortId};
}

namespace {

// One attempt: a fresh socket, the next sequence number, the request, and its replies
// collected into `payloads`; `unconfirmed` tells whether they are (attemptUntilConfirmed).
Result<void> exchangeOnce(const Request& request, std::optional<std::uint16_t> expectedType,
                          std::size_t room, PayloadList& payloads, bool& unconfirmed) {
    if (beforeQuery) beforeQuery();

    FileDescriptor socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!socket.valid()) return lastCallFailure();
    if (::fcntl(socket.get(), F_SETFL, O_NONBLOCK) < 0) return lastCallFailure();
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0)
        return lastCallFailure();

    // A socket that refuses strict checking (a kernel before it, or any other failure) gets the
    // request without its filter; the answer is the same, only longer.
    bool filtered = false;
    if (request.kernelFilter) {
        const int on = 1;
        filtered =
            ::setsockopt(socket.get(), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &on, sizeof on) == 0;
    }

    const std::uint32_t sequence = ++sequenceCounter;
    if (auto sent = sendRequest(socket.get(), encodeRequest(request, sequence, filtered).bytes());
        !sent) [[unlikely]]
        return sent;
    auto portId = ownPortId(socket.get());
    if (!portId) [[unlikely]]
        return std::unexpected(std::move(portId.error()));
    const ReplyRules rules{sequence, *portId, expectedType};

    ReplyState state;
    while (!state.finished) {
        std::size_t length = 0;
        std::uint32_t senderPortId = 0;
        if (auto received =
                receiveOne(socket.get(), payloads.receiveArea(room), length, senderPortId);
            !received) [[unlikely]]
            return received;
        const ReplyCheck check =
            takeReceived(payloads.keepReceived(length), senderPortId, rules, state, payloads);
        if (check.fault != ReplyFault::None) [[unlikely]]
            return std::unexpected(replyFailure(check, rules));
    }
    if (auto finished = finishExchange(state); !finished) return finished;
    unconfirmed = needsSecondAsk(state, filtered);
    return {};
}

} // namespace

Result<PayloadList> executeRequest(const Request& request,
                                   std::optional<std::uint16_t> expectedType) {
    return attemptUntilConfirmed(
        [&](std::size_t room, bool& unconfirmed) {
            // The one list, filled where it lies and returned as it is.
            Result<PayloadList> answer;
            if (auto exchanged = exchangeOnce(request, expectedType, room, *answer, unconfirmed);
                !exchanged) [[unlikely]]
                answer = std::unexpected(std::move(exchanged.error()));
            return answer;
        },
        receiveRoom);
}

void setBeforeQueryHook(BeforeQueryHook hook) {
    beforeQuery = hook;
}
