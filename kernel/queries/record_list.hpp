#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <optional>
#include <type_traits>
#include <vector>

// The loop every dump decoder shares: each payload in the order received goes to `decode`,
// which gives a record to keep, nothing to pass it by, or a failure that fails the whole
// list. A dump's result is all or nothing.
template <class Decode>
[[nodiscard]] auto decodeRecordList(const PayloadList& payloads, Decode decode)
    -> Result<std::vector<typename std::invoke_result_t<Decode&, Bytes>::value_type::value_type>> {
    using Record = typename std::invoke_result_t<Decode&, Bytes>::value_type::value_type;
    std::vector<Record> records;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto record = decode(payloads[i]);
        if (!record) return std::unexpected(std::move(record.error()));
        if (*record) records.push_back(std::move(**record));
    }
    return records;
}
