#include "kernel/netlink/reply.hpp"

#include "kernel/error_text.hpp"
#include "kernel/netlink/message.hpp"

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

Failure replyFailure(ReplyCheck check, const ReplyRules& rules) {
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
    if (datagram.size() < NLMSG_HDRLEN) return {ReplyFault::ShortDatagram};
    if (senderPortId != 0) return {ReplyFault::WrongSender, senderPortId};
    if (state.finished) return {};

    const std::size_t length = datagram.size();
    const std::size_t recordsBefore = payloads.size();
    ReplyCheck check;
    while (!datagram.empty() && check.fault == ReplyFault::None && !state.finished) {
        Message message{};
        if (!takeMessage(datagram, message)) {
            check = {ReplyFault::Malformed};
            break;
        }
        const nlmsghdr& header = message.header;

        // The socket carries one request at a time, and every message on it answers that one:
        // another sequence number can only be a fault of the exchange, after which no message
        // can be trusted. A message for another port id is not addressed to this socket (the
        // kernel stamps each reply with the requester's); it tells nothing and is passed over.
        if (header.nlmsg_seq != rules.sequence) {
            check = {ReplyFault::WrongSequence, header.nlmsg_seq};
            break;
        }
        if (header.nlmsg_pid != rules.portId) continue;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) state.interrupted = true;

        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
            // Its payload starts with a 32-bit error code, negative or 0.
            std::int32_t code = 0;
            if (message.payload.size() < sizeof code) {
                check = {ReplyFault::Malformed};
                break;
            }
            std::memcpy(&code, message.payload.data(), sizeof code);
            if (code != 0) check = {ReplyFault::KernelError, static_cast<std::uint32_t>(code)};
            state.finished = true;
            break;
        }
        if (rules.expectedType && header.nlmsg_type != *rules.expectedType) continue;
        payloads.append(message.payload);
        if (!(header.nlmsg_flags & NLM_F_MULTI)) state.finished = true;
    }
    if (check.fault != ReplyFault::None) return check;
    if (payloads.size() > recordsBefore) state.datagrams.push_back({payloads.size(), length});
    return check;
}
