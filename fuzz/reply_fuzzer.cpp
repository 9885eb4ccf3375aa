// The receive side of one exchange: each of the input's datagrams put where a receive puts it
// and taken, until the reply finishes or fails, as receiveReplies drives it.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "fuzz/reply_input.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Replays a recorded exchange without a socket. Each datagram is copied into the room `payloads`
// offers and handed to takeReceived, which updates `state` and `payloads`; both carry over to the
// next datagram. A fault ends the run once its text is checked, and input that runs out before the
// reply finishes skips the final check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = parseReplyInput(inputBytes(data, size));
    if (!input) return 0;

    PayloadList payloads;
    ReplyState state;
    std::size_t received = 0;
    for (const ReceivedDatagram& datagram : input->datagrams) {
        if (state.finished) break;
        const std::size_t before = payloads.size();
        const auto area = payloads.receiveArea(datagram.bytes.size());
        // An empty datagram may have a null data pointer, which memcpy does not accept even for a
        // length of 0.
        if (!datagram.bytes.empty())
            std::memcpy(area.data(), datagram.bytes.data(), datagram.bytes.size());
        const ReplyCheck check = takeReceived(payloads.keepReceived(datagram.bytes.size()),
                                              datagram.senderPortId, input->rules, state, payloads);
        if (check.fault != ReplyFault::None) {
            require(!replyFailure(check, input->rules).text.empty(), "a failure carries a text");
            return 0;
        }
        require(payloads.size() >= before, "payloads are only ever added");
        received += datagram.bytes.size();
        std::size_t held = 0;
        for (std::size_t i = 0; i < payloads.size(); ++i)
            held += payloads[i].size();
        // Each payload had a 16-byte nlmsghdr in front of it. A 40-byte datagram with one message
        // yields at most 24 bytes, and 24 + 16 <= 40 holds; padding and control messages only
        // lower the left side.
        require(held + payloads.size() * NLMSG_HDRLEN <= received,
                "every payload came out of a received message");
    }
    if (!state.finished) return 0;
    require(state.datagrams.empty() || state.datagrams.back().recordsAfter == payloads.size(),
            "the datagrams with records account for every payload");
    return 0;
}
