#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What the replies to one request must match.
struct ReplyRules {
    std::uint32_t sequence = 0;
    std::uint32_t portId = 0; // the socket's own, from getsockname
    std::optional<std::uint16_t> expectedType;
};

// A datagram that carried records: how many records the exchange held once it was taken, and
// its length. A dump is sent as one datagram for each walk of the kernel's table, so these
// are where the walks met.
struct DatagramRecords {
    std::size_t recordsAfter = 0;
    std::size_t length = 0;
    friend bool operator==(const DatagramRecords&, const DatagramRecords&) = default;
};

// Carried from one datagram to the next within an exchange.
struct ReplyState {
    bool interrupted = false; // some message carried NLM_F_DUMP_INTR
    bool finished = false;    // DONE, ERROR 0, or a last message without NLM_F_MULTI
    std::vector<DatagramRecords> datagrams;
};

// What a datagram broke, as plain values: the text is built by replyFailure.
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

// Takes one received datagram: checks it, records the payloads it carries into `payloads`
// and updates `state`. A fault ends the exchange. No system call is made here, so every rule
// of the receive side can be fed bytes directly.
[[nodiscard]] ReplyCheck takeReceived(Bytes datagram, std::uint32_t senderPortId,
                                      const ReplyRules& rules, ReplyState& state,
                                      PayloadList& payloads);

// The failure, with its text, of a datagram that broke the rules.
[[nodiscard]] Failure replyFailure(ReplyCheck check, const ReplyRules& rules);
