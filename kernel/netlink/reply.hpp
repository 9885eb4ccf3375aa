#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <cstdint>
#include <optional>

// What the replies to one request must match.
struct ReplyRules {
    std::uint32_t sequence = 0;
    std::uint32_t portId = 0; // the socket's own, from getsockname
    std::optional<std::uint16_t> expectedType;
};

// Carried from one datagram to the next within an exchange.
struct ReplyState {
    bool interrupted = false;     // some message carried NLM_F_DUMP_INTR
    bool finished = false;        // DONE, ERROR 0, or a last message without NLM_F_MULTI
    int datagramsWithRecords = 0; // a dump's DONE comes in a datagram of its own
};

// What a datagram broke, as plain values, so that the step over a datagram returns in a
// register and no text is built until a check fails (replyFailure builds it).
enum class ReplyFault : std::uint8_t {
    None,
    ShortDatagram,
    WrongSender,   // `value`: the sender's port id
    WrongSequence, // `value`: the sequence number the message carried
    Malformed,
    KernelError, // `value`: the kernel's code, a negative errno as 32 bits
};
struct ReplyCheck {
    ReplyFault fault = ReplyFault::None;
    std::uint32_t value = 0;
};

// Takes one received datagram, which lies in `payloads`' buffer as one received into it
// (receiveArea, then keepReceived) does: checks it, collects the payloads it carries into
// `payloads` and updates `state`. A fault ends the exchange. No system call is made here, so
// every rule of the receive side can be fed bytes directly (takeDatagram).
[[nodiscard]] ReplyCheck takeReceived(Bytes datagram, std::uint32_t senderPortId,
                                      const ReplyRules& rules, ReplyState& state,
                                      PayloadList& payloads);

// The failure, with its text, of a datagram that broke the rules.
[[nodiscard]] Failure replyFailure(ReplyCheck check, const ReplyRules& rules);

// takeReceived for bytes from anywhere, which are first copied to the end of `payloads`'
// buffer when they do not lie in it already; its fault as the failure that ends the exchange.
[[nodiscard]] Result<void> takeDatagram(Bytes datagram, std::uint32_t senderPortId,
                                        const ReplyRules& rules, ReplyState& state,
                                        PayloadList& payloads);

// After the last datagram: an interrupted dump fails the whole query.
[[nodiscard]] inline Result<void> finishExchange(const ReplyState& state) {
    if (state.interrupted) [[unlikely]]
        return interruptedDump();
    return {};
}

// Whether an exchange's replies must be asked for once more to stand (attemptUntilConfirmed,
// in kernel/netlink/attempts.hpp): those of a dump the kernel filtered (`filtered`) whose records
// came in more than one datagram. Such a dump (strict checking: one link's addresses) carries
// no NLM_F_DUMP_INTR: the kernel resumes it at each datagram by position in the list it walks
// and keeps no count of changes on that path, so a change between two datagrams could skip or
// repeat a record unseen. Records that came in one datagram were built in one pass and stand.
[[nodiscard]] inline bool needsSecondAsk(const ReplyState& state, bool filtered) {
    return filtered && state.datagramsWithRecords > 1;
}
