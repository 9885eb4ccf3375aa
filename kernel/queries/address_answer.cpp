#include "kernel/queries/address_answer.hpp"

#include <algorithm>
#include <iterator>
#include <sys/socket.h>

DumpRooms dumpRoomsForPage(std::size_t pageSize) {
    constexpr std::size_t kept = 320;
    return {std::min<std::size_t>(pageSize, 8192) - kept, 32768 - kept};
}

bool mayBeFull(std::size_t length, const DumpRooms& rooms) {
    const std::size_t room = length <= rooms.first ? rooms.first : rooms.largest;
    return length + longestAddressMessage > room;
}

Result<AddressAnswer> answerOf(const PayloadList& payloads,
                               std::span<const DatagramRecords> datagrams, std::uint32_t linkIndex,
                               const DumpRooms& rooms) {
    AddressAnswer answer;
    // For each payload, how many of the link's records came before it, and whether it is one.
    std::vector<std::size_t> ownBefore(payloads.size() + 1, 0);
    std::vector<bool> own(payloads.size(), false);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto record = decodeAddress(payloads[i]);
        if (!record) return std::unexpected(std::move(record.error()));
        own[i] = record->linkIndex == linkIndex && record->family == AF_INET;
        if (own[i]) answer.records.push_back(*record);
        ownBefore[i + 1] = answer.records.size();
    }
    const auto besideOwn = [&](std::size_t at) {
        return (at > 0 && own[at - 1]) || (at < own.size() && own[at]);
    };
    for (std::size_t k = 0; k < datagrams.size(); ++k) {
        const bool last = k + 1 == datagrams.size();
        if (last && !mayBeFull(datagrams[k].length, rooms)) break;
        const std::size_t at = std::min(datagrams[k].recordsAfter, payloads.size());
        if (besideOwn(at) && (answer.cuts.empty() || answer.cuts.back() != ownBefore[at]))
            answer.cuts.push_back(ownBefore[at]);
    }
    return answer;
}

bool confirms(const AddressAnswer& first, const AddressAnswer& second) {
    const auto samePrinted = [](const AddressRecord& a, const AddressRecord& b) {
        return a.address == b.address && a.prefixLength == b.prefixLength;
    };
    if (!std::ranges::equal(first.records, second.records, samePrinted)) return false;
    std::vector<std::size_t> common;
    std::ranges::set_intersection(first.cuts, second.cuts, std::back_inserter(common));
    return common.empty();
}
