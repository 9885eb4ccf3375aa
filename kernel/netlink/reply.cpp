#include "kernel/netlink/reply.hpp"

#include "kernel/error_text.hpp"
#include "kernel/netlink/message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <string>

namespace {

// The failures of a reply, each built out of line: every datagram of every query passes the
// checks, and the texts cost nothing until one fails.

[[gnu::cold, gnu::noinline]] Result<void> shortDatagram() {
    return fail("Got short response from netlink");
}

[[gnu::cold, gnu::noinline]] Result<void> wrongSender(std::uint32_t senderPortId) {
    return fail("Wrong sender portid " + std::to_string(senderPortId) + ", expected 0");
}

[[gnu::cold, gnu::noinline]] Result<void> wrongSequence(std::uint32_t got, std::uint32_t expected) {
    return fail("Wrong Seq nr " + std::to_string(got) + ", expected " + std::to_string(expected));
}

[[gnu::cold, gnu::noinline]] Result<void> malformedReply() {
    return malformed();
}

// The kernel sends -errno; the lowest 32-bit value has no positive counterpart in an int.
[[gnu::cold, gnu::noinline]] Result<void> kernelReplyFailure(std::int32_t code) {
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
    if (datagram.size() < NLMSG_HDRLEN) [[unlikely]]
        return shortDatagram();
    if (senderPortId != 0) [[unlikely]]
        return wrongSender(senderPortId);
    const std::size_t recordsBefore = payloads.size();

    while (!datagram.empty() && !state.finished) {
        Message message{};
        if (!takeMessage(datagram, message)) [[unlikely]]
            return malformedReply();
        const nlmsghdr& header = message.header;

        // The socket is fresh and carries this one request, so every message on it answers
        // it: another sequence number can only be a fault of the exchange, after which no
        // message can be trusted, and the query fails. A message for another port id is not
        // addressed to this socket (the kernel stamps each reply with the requester's port
        // id); it tells nothing about this request and is passed over.
        if (header.nlmsg_seq != rules.sequence) [[unlikely]]
            return wrongSequence(header.nlmsg_seq, rules.sequence);
        if (header.nlmsg_pid != rules.portId) continue;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) state.interrupted = true;

        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
            // Its payload starts with a 32-bit error code, negative or 0.
            std::int32_t code = 0;
            if (message.payload.size() < sizeof code) [[unlikely]]
                return malformedReply();
            std::memcpy(&code, message.payload.data(), sizeof code);
            if (code != 0) return kernelReplyFailure(code);
            state.finished = true;
            break;
        }
        if (rules.expectedType && header.nlmsg_type != *rules.expectedType) continue;
        payloads.append(message.payload);
        if (!(header.nlmsg_flags & NLM_F_MULTI)) state.finished = true;
    }
    if (payloads.size() > recordsBefore) ++state.datagramsWithRecords;
    return {};
}
