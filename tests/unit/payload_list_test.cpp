/*
 * Checks that a payload list gives back its payloads in the order of appending, whether they lie
 * in a received datagram or come from elsewhere, and that lists do not share contents. Each test
 * receives a datagram, appends what follows its three-byte HDR, and reads the text back by index.
 */
#include "kernel/netlink/payload_list.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

Bytes bytesOf(std::string_view text) {
    return Bytes(reinterpret_cast<const std::byte*>(text.data()), text.size());
}

std::string textOf(Bytes bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Stands in for a receive: the datagram's bytes land in the area the list offers.
Bytes receive(PayloadList& list, std::string_view datagram) {
    // Room is asked for before the length counts; keepReceived then learns how much was filled,
    // and payloads are cut from the view it returns.
    const auto area = list.receiveArea(65536);
    std::memcpy(area.data(), datagram.data(), datagram.size());
    return list.keepReceived(datagram.size());
}

TEST(PayloadList, KeepsReceivedAndCopiedPayloadsInOrder) {
    PayloadList list;
    const Bytes first = receive(list, "HDRalphaHDRbeta");
    // HDR fills bytes 0 to 2, alpha 3 to 7 and the second HDR 8 to 10, so beta starts at 11.
    list.append(first.subspan(3, 5));
    list.append(bytesOf("copied"));
    list.append(first.subspan(11, 4));
    const Bytes second = receive(list, "HDRgamma"); // may move the buffer: `first` is done with
    list.append(second.subspan(3));

    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(textOf(list[0]), "alpha");
    EXPECT_EQ(textOf(list[1]), "copied");
    EXPECT_EQ(textOf(list[2]), "beta");
    EXPECT_EQ(textOf(list[3]), "gamma");
    // A received payload is recorded where it lies, not copied.
    EXPECT_EQ(list[3].data(), second.data() + 3);
}

TEST(PayloadList, ANewListStartsEmptyAfterAnEarlierOneGoes) {
    {
        // Destroyed before the next list is made, so leftovers would show there.
        PayloadList earlier;
        const Bytes datagram = receive(earlier, "HDRstale");
        earlier.append(datagram.subspan(3));
    }
    PayloadList later;
    EXPECT_TRUE(later.empty());
    const Bytes datagram = receive(later, "HDRfresh");
    later.append(datagram.subspan(3));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(textOf(later[0]), "fresh");
}

TEST(PayloadList, CopiesAndMovesCarryTheirOwnBytes) {
    PayloadList original;
    original.append(bytesOf("one"));
    const Bytes datagram = receive(original, "HDRtwo");
    original.append(datagram.subspan(3));

    PayloadList copy = original;
    PayloadList moved = std::move(original);
    for (const PayloadList* list : {&copy, &moved}) {
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(textOf((*list)[0]), "one");
        EXPECT_EQ(textOf((*list)[1]), "two");
    }
    // Equal text would also pass if both lists pointed into one buffer; differing addresses rule
    // that out.
    EXPECT_NE(copy[1].data(), moved[1].data());
}

} // namespace
