#pragma once

#include "fixture_bytes.hpp"
#include "kernel/failure.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <string>
#include <utility>
#include <vector>

namespace fixture {

// A dump of these payloads in order, as an exchange hands it to a decoder.
inline PayloadList payloadsOf(const std::vector<ByteVector>& payloads) {
    PayloadList list;
    for (const ByteVector& payload : payloads)
        list.append(view(payload));
    return list;
}

// A dump of the one payload.
inline PayloadList onePayload(const ByteVector& payload) {
    return payloadsOf({payload});
}

// The one record that a decoder of a whole dump made of a dump of one payload; a failure
// when it made another count, so that a case cannot pass on a record it did not keep.
template <class Record> Result<Record> onlyRecord(Result<std::vector<Record>> records) {
    if (!records) return std::unexpected(std::move(records.error()));
    if (records->size() != 1) return fail(std::to_string(records->size()) + " records, not one");
    return std::move(records->front());
}

} // namespace fixture
