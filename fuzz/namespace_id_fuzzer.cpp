// decodeNamespaceId on every message of the input.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "kernel/queries/namespace_id.hpp"

#include <cstddef>
#include <cstdint>

// Each payload is decoded on its own and nothing is carried over; a decoded id is accepted
// whatever its value, and only failures are checked for their text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PayloadList payloads = messagePayloads(inputBytes(data, size));
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto id = decodeNamespaceId(payloads[i]);
        if (!id) require(!id.error().text.empty(), "a failure carries a text");
    }
    return 0;
}
