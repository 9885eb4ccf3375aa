// decodeAddress on every message of the input, and answerOf for the first link named, as for
// a dump received whole.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "kernel/queries/address.hpp"
#include "kernel/queries/address_answer.hpp"
#include "report/address_lines.hpp"
#include "term/styles.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/socket.h>

// Splits the input into payloads, decodes each one alone and keeps the records that succeed, then
// gives the same payloads to answerOf and holds its answer against that list. The two paths have
// to agree on whether a payload fails and on which records belong to the chosen link. A broken
// property aborts inside require, so returning 0 means the checks that were reached held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PayloadList payloads = messagePayloads(inputBytes(data, size));
    std::vector<AddressRecord> decoded;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto record = decodeAddress(payloads[i]);
        if (!record) {
            require(!record.error().text.empty(), "a failure carries a text");
            continue;
        }
        if (record->address)
            require(record->prefixLength <= 32, "a shown address has a prefix of at most 32");
        std::string line;
        appendAddressLine(line, 0, *record, buildStyles(ColorSupport::None));
        require(line != "\n", "every record has a text");
        decoded.push_back(*record);
    }

    // front() may not be called on an empty list, so index 0 is used when nothing decoded.
    const std::uint32_t linkIndex = decoded.empty() ? 0 : decoded.front().linkIndex;
    auto answer = answerOf(payloads, {}, linkIndex, 0);
    // With 3 payloads of which 1 fails, `decoded` holds 2 and answerOf has to fail; with none at
    // all, 0 == 0 and it has to succeed.
    require(answer.has_value() == (decoded.size() == payloads.size()),
            "answerOf fails exactly when one of its payloads does not decode");
    if (!answer) return 0;
    require(answer->cuts.empty(), "a dump received whole has no meeting of walks");
    // The count catches a dropped record and the loop after it a foreign one; neither check alone
    // would catch both.
    std::size_t expected = 0;
    for (const AddressRecord& record : decoded)
        if (record.linkIndex == linkIndex && record.family == AF_INET) ++expected;
    require(answer->records.size() == expected, "answerOf keeps the link's IPv4 records");
    for (const AddressRecord& record : answer->records)
        require(record.linkIndex == linkIndex && record.family == AF_INET,
                "answerOf keeps nothing else");
    return 0;
}
