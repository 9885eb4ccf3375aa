// decodeLinks and decodeLinkLookup on every message of the input alone, and decodeLinks on
// all of them at once.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "kernel/queries/link.hpp"

#include <cstddef>
#include <cstdint>

// Decodes each payload alone with both link decoders and compares the results field by field, then
// decodes the whole list at once and compares that with the single records. `decoded` links the
// two stages: its size tells whether a payload failed, and its order is that of the payloads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PayloadList payloads = messagePayloads(inputBytes(data, size));
    std::vector<LinkRecord> decoded;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto links = decodeLinks(onePayload(payloads[i]));
        auto device = decodeLinkLookup(onePayload(payloads[i]));
        require(links.has_value() == device.has_value(),
                "the device lookup fails exactly where the link dump fails");
        if (!links) {
            require(!links.error().text.empty(), "a failure carries a text");
            continue;
        }
        require(links->size() == 1, "a dump of one payload gives one record");
        LinkRecord& link = links->front();
        // Strictly shorter, because the payload also has to hold the header of the attribute that
        // carries the name.
        require(link.name.size() < payloads[i].size(), "the name lies inside the payload");
        require(link.hardwareAddress.size() < payloads[i].size(),
                "the hardware address lies inside the payload");
        require(device->index == link.index && device->name == link.name &&
                    device->mtu == link.mtu && device->parentIndex == link.parentIndex &&
                    device->parentNamespaceId == link.parentNamespaceId,
                "the device lookup keeps what the link dump reads of a route's device");
        // `link` refers into `links`, so it is moved from only after the last comparison that
        // reads it.
        decoded.push_back(std::move(link));
    }

    auto links = decodeLinks(payloads);
    require(links.has_value() == (decoded.size() == payloads.size()),
            "decodeLinks fails exactly when one of its payloads does not decode");
    if (!links) return 0;
    // Past the return above no payload has failed, so decoded[i] is the record of payload i; after
    // a skipped one the indexes would have shifted.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        require((*links)[i].index == decoded[i].index && (*links)[i].name == decoded[i].name &&
                    (*links)[i].kind == decoded[i].kind,
                "decodeLinks gives each payload's record alone, in order");
    return 0;
}
