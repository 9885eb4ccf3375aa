#include "kernel/netlink/reply.hpp"

#include "kernel/error_text.hpp"
#include "kernel/netlink/message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <string>

namespace {

// The kernel sends -errno; the lowest 32-bit value has no positive counterpart in an int.
Failure kernelReplyFailure(std::int32_t code) {
    const std::int64_t number = -std::int64_t{code};
    if (number > INT32_MAX)
        return Failure{"errno " + std::to_string(number), FailureKind::KernelReply};
    const int errorNumber = static_cast<int>(number);
    return Failure{systemErrorText(errorNumber), FailureKind::KernelReply, errorNumber};
}

} // namespace

// Out of line and cold: every datagram of every query passes the checks, and the texts cost
// nothing until one fails.
[[gnu::cold]] Failure replyFailure(ReplyCheck check, const ReplyRules& rules) {
    switch (check.fault) {
    case ReplyFault::ShortDatagram:
        return Failure{"Got short response from netlink"};
    case ReplyFault::WrongSender:
        return Failure{"Wrong sender portid " + std::to_string(check.value) + ", expected 0"};
    case ReplyFault::WrongSequence:
        return Failure{"Wrong Seq nr " + std::to_string(check.value) + ", expected " +
                       std::to_string(rules.sequence)};
    case ReplyFault::KernelError:
        return kernelReplyFailure(static_cast<std::int32_t>(check.value));
    case ReplyFault::None:
    case ReplyFault::Malformed:
        break;
    }
    return malformed().error();
}

ReplyCheck takeReceived(Bytes datagram, std::uint32_t senderPortId, const ReplyRules& rules,
                        ReplyState& state, PayloadList& payloads) {
    if (datagram.size() < NLMSG_HDRLEN) [[unlikely]]
        return {ReplyFault::ShortDatagram};
    if (senderPortId != 0) [[unlikely]]
        return {ReplyFault::WrongSender, senderPortId};
    if (state.finished) return {};

    // Every message of every reply passes the loop below, so what it compares with is worked
    // out once here and kept in locals, where it stays in registers: the sequence number and
    // port id as they lie side by side in the header, to be matched in one comparison; the
    // expected type with a mask that is zero when any type is taken; and the flags of the
    // messages taken, gathered for the one that says the dump was interrupted.
    const std::uint64_t addressedToUs = std::uint64_t{rules.portId} << 32 | rules.sequence;
    const std::uint16_t expectedType = rules.expectedType.value_or(0);
    const std::uint16_t typeMask = rules.expectedType ? 0xffff : 0;
    std::uint16_t flagsSeen = 0;
    bool finished = false;
    PayloadList::Recorder records(payloads);
    const std::size_t recordsBefore = records.size();
    ReplyCheck check;

    while (!datagram.empty()) {
        Message message{};
        if (!takeMessage(datagram, message)) [[unlikely]] {
            check = {ReplyFault::Malformed};
            break;
        }
        const nlmsghdr& header = message.header;

        // The socket is fresh and carries this one request, so every message on it answers
        // it: another sequence number can only be a fault of the exchange, after which no
        // message can be trusted, and the query fails. A message for another port id is not
        // addressed to this socket (the kernel stamps each reply with the requester's port
        // id); it tells nothing about this request and is passed over.
        if ((std::uint64_t{header.nlmsg_pid} << 32 | header.nlmsg_seq) != addressedToUs)
            [[unlikely]] {
            if (header.nlmsg_seq != rules.sequence) {
                check = {ReplyFault::WrongSequence, header.nlmsg_seq};
                break;
            }
            continue;
        }
        flagsSeen |= header.nlmsg_flags;

        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) [[unlikely]] {
            // Its payload starts with a 32-bit error code, negative or 0.
            std::int32_t code = 0;
            if (message.payload.size() < sizeof code) [[unlikely]] {
                check = {ReplyFault::Malformed};
                break;
            }
            std::memcpy(&code, message.payload.data(), sizeof code);
            if (code != 0) {
                check = {ReplyFault::KernelError, static_cast<std::uint32_t>(code)};
                break;
            }
            finished = true;
            break;
        }
        if (((header.nlmsg_type ^ expectedType) & typeMask) != 0) continue;
        records.append(message.payload);
        if (!(header.nlmsg_flags & NLM_F_MULTI)) {
            finished = true;
            break;
        }
    }
    if (flagsSeen & NLM_F_DUMP_INTR) state.interrupted = true;
    if (check.fault != ReplyFault::None) [[unlikely]]
        return check;
    state.finished = finished;
    if (records.size() > recordsBefore) ++state.datagramsWithRecords;
    return check;
}

Result<void> takeDatagram(Bytes datagram, std::uint32_t senderPortId, const ReplyRules& rules,
                          ReplyState& state, PayloadList& payloads) {
    // Bytes from elsewhere (a test's) go to the buffer's end first, as a receive puts them.
    if (!payloads.holds(datagram)) datagram = payloads.keepCopy(datagram);
    if (const ReplyCheck check = takeReceived(datagram, senderPortId, rules, state, payloads);
        check.fault != ReplyFault::None) [[unlikely]]
        return std::unexpected(replyFailure(check, rules));
    return {};
}
