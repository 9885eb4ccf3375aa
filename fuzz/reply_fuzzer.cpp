// The receive side of one exchange: takeDatagram over the input's datagrams until the reply
// finishes or fails, as executeRequest drives it, then finishExchange.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "fuzz/reply_input.hpp"

#include <cstddef>
#include <cstdint>

// Input too short for the rules is skipped. Otherwise one state and one payload list are carried
// through all datagrams, as in a real exchange.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = parseReplyInput(inputBytes(data, size));
    if (!input) return 0;

    PayloadList payloads;
    ReplyState state;
    std::size_t received = 0;
    for (const ReceivedDatagram& datagram : input->datagrams) {
        // Datagrams after the end of the reply are left unread.
        if (state.finished) break;
        const std::size_t before = payloads.size();
        auto taken =
            takeDatagram(datagram.bytes, datagram.senderPortId, input->rules, state, payloads);
        if (!taken) {
            require(!taken.error().text.empty(), "a failure carries a text");
            return 0;
        }
        require(payloads.size() >= before, "payloads are only ever added");
        received += datagram.bytes.size();
        std::size_t held = 0;
        for (std::size_t i = 0; i < payloads.size(); ++i)
            held += payloads[i].size();
        // Each payload also used up a message header of 16 bytes: payloads of 20 and 8 bytes need
        // at least 28 + 32 = 60 received bytes.
        require(held + payloads.size() * NLMSG_HDRLEN <= received,
                "every payload came out of a received message");
    }
    // The datagrams ran out before the reply ended, so there is no finished exchange to judge.
    if (!state.finished) return 0;
    auto finished = finishExchange(state);
    require(finished.has_value() == !state.interrupted,
            "finishExchange fails exactly when the dump was interrupted");
    return 0;
}
