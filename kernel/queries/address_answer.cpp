#include "kernel/queries/address_answer.hpp"

#include <algorithm>
#include <iterator>
#include <sys/socket.h>

DumpRooms dumpRoomsForPage(std::size_t pageSize) {
    constexpr std::size_t kept = 320;
    return {std::min<std::size_t>(pageSize, 8192) - kept, 32768 - kept};
}

std::size_t lastDatagramRoom(const DumpRooms& rooms, bool freshSocket, std::size_t datagrams) {
    return freshSocket && datagrams == 1 ? rooms.first : rooms.largest;
}

bool mayBeFull(std::size_t length, std::size_t room) {
    return length + longestAddressMessage > room;
}

Result<AddressAnswer> answerOf(const PayloadList& payloads,
                               std::span<const DatagramRecords> datagrams, std::uint32_t linkIndex,
                               std::size_t lastRoom) {
    AddressAnswer answer;
    // Where the walks met, as counts of records before each meeting: after every datagram
    // but the last, and after that one too when it may have been full.
    std::size_t meetings = datagrams.size();
    if (meetings > 0 && !mayBeFull(datagrams.back().length, lastRoom)) --meetings;
    std::size_t next = 0; // the next meeting to place
    bool previousOwn = false;
    // A meeting counts where the record before it or the one after it is the link's.
    const auto placeMeetings = [&](std::size_t at, bool own) {
        for (; next < meetings && datagrams[next].recordsAfter <= at; ++next) {
            if (!previousOwn && !own) continue;
            const std::size_t cut = answer.records.size();
            if (answer.cuts.empty() || answer.cuts.back() != cut) answer.cuts.push_back(cut);
        }
    };
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto record = decodeAddress(payloads[i]);
        if (!record) return std::unexpected(std::move(record.error()));
        const bool own = record->linkIndex == linkIndex && record->family == AF_INET;
        placeMeetings(i, own);
        if (own) answer.records.push_back(*record);
        previousOwn = own;
    }
    placeMeetings(payloads.size(), false);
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
