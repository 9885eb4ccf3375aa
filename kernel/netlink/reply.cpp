#include "kernel/netlink/reply.hpp"

#include "kernel/error_text.hpp"
#include "kernel/netlink/message.hpp"

#include <cstddef>
#include <cstdint>
#include <linux/netlink.h>
#include <string>

namespace {

// An NLMSG_DONE or NLMSG_ERROR payload starts with a 32-bit error code, negative or 0.
Result<std::int32_t> errorCode(Bytes payload) {
    auto code = readValue<std::int32_t>(payload);
    if (!code) return malformed();
    return *code;
}

// The kernel sends -errno; the lowest 32-bit value has no positive counterpart in an int.
std::unexpected<Failure> kernelReplyFailure(std::int32_t code) {
    const std::int64_t number = -std::int64_t{code};
    if (number > INT32_MAX)
        return fail("errno " + std::to_string(number), FailureKind::KernelReply);
    const int errorNumber = static_cast<int>(number);
    return std::unexpected(
        Failure{systemErrorText(errorNumber), FailureKind::KernelReply, errorNumber});
}

} // namespace

Result<void> takeDatagram(Bytes datagram, std::uint32_t senderPortId, const ReplyRules& rules,
                          ReplyState& state, PayloadList& payloads) {
    if (datagram.size() < NLMSG_HDRLEN) return fail("Got short response from netlink");
    if (senderPortId != 0)
        return fail("Wrong sender portid " + std::to_string(senderPortId) + ", expected 0");
    const std::size_t recordsBefore = payloads.size();

    while (!datagram.empty() && !state.finished) {
        const auto message = nextMessage(datagram);
        if (!message) return malformed();
        const nlmsghdr& header = message->header;
        const Bytes payload = message->payload;

        // The socket is fresh and carries this one request, so every message on it answers
        // it: another sequence number can only be a fault of the exchange, after which no
        // message can be trusted, and the query fails. A message for another port id is not
        // addressed to this socket (the kernel stamps each reply with the requester's port
        // id); it tells nothing about this request and is passed over.
        if (header.nlmsg_seq != rules.sequence)
            return fail("Wrong Seq nr " + std::to_string(header.nlmsg_seq) + ", expected " +
                        std::to_string(rules.sequence));
        if (header.nlmsg_pid != rules.portId) continue;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) state.interrupted = true;

        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
            auto code = errorCode(payload);
            if (!code) return std::unexpected(code.error());
            if (*code != 0) return kernelReplyFailure(*code);
            state.finished = true;
            break;
        }
        if (rules.expectedType && header.nlmsg_type != *rules.expectedType) continue;
        payloads.append(payload);
        if (!(header.nlmsg_flags & NLM_F_MULTI)) state.finished = true;
    }
    if (payloads.size() > recordsBefore) ++state.datagramsWithRecords;
    return {};
}

Result<void> finishExchange(const ReplyState& state) {
    if (state.interrupted) return interruptedDump();
    return {};
}
