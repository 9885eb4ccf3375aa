#pragma once

#include "kernel/failure.hpp"
#include "kernel/netlink/bytes.hpp"
#include "kernel/netlink/payload_list.hpp"

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// What a decoder gives for one payload: a record, or, for a dump that carries records it does
// not list, a record or nothing.
template <class Decoded> struct Listed {
    using Record = Decoded;
    static constexpr bool maybe = false;
};
template <class Decoded> struct Listed<std::optional<Decoded>> {
    using Record = Decoded;
    static constexpr bool maybe = true;
};
template <class Decode> using DecodedOf = typename std::invoke_result_t<Decode&, Bytes>::value_type;

// Keeps every record that decodes.
struct KeepEvery {
    template <class Record> constexpr bool operator()(const Record&) const { return true; }
};

// The loop every dump decoder shares: each payload in the order received goes to `decode`, and
// the first failure fails the whole list, since a dump's result is all or nothing. Of the
// records that decode, those that `keep` accepts are listed.
template <class Decode, class Keep = KeepEvery>
[[nodiscard]] auto decodeRecordList(const PayloadList& payloads, Decode decode, Keep keep = {})
    -> Result<std::vector<typename Listed<DecodedOf<Decode>>::Record>> {
    using Decoded = Listed<DecodedOf<Decode>>;
    std::vector<typename Decoded::Record> records;
    // Every payload gives a record: one allocation holds them all.
    if constexpr (!Decoded::maybe && std::is_same_v<Keep, KeepEvery>)
        records.reserve(payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto decoded = decode(payloads[i]);
        if (!decoded) return std::unexpected(std::move(decoded.error()));
        if constexpr (Decoded::maybe) {
            if (auto& record = *decoded; record && keep(*record))
                records.push_back(std::move(*record));
        } else {
            if (keep(*decoded)) records.push_back(std::move(*decoded));
        }
    }
    return records;
}
