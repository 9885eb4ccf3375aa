#include "fixture_bytes.hpp"
#include "kernel/netlink/message.hpp"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <memory>
#include <string>

namespace {

using namespace fixture;

// Bytes in a heap block of exactly their size, so that a read past their end is one that
// AddressSanitizer reports (a vector may hold more than its size).
class ExactBytes {
public:
    explicit ExactBytes(const ByteVector& bytes)
        : bytes_(std::make_unique<std::byte[]>(bytes.size())), size_(bytes.size()) {
        std::memcpy(bytes_.get(), bytes.data(), size_);
    }
    [[nodiscard]] Bytes view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<std::byte[]> bytes_;
    std::size_t size_;
};

// A datagram may end inside a header: the walk must not read one that is not all there.
// Each tail is the start of a real next message, 1 to 15 bytes of its header.
TEST(TakeMessage, TailShorterThanAHeaderIsLeftUnread) {
    const ByteVector whole = message(RTM_NEWLINK, NLM_F_MULTI, 4, 12345, ifinfo(1, 0x1003));
    const ByteVector next = message(NLMSG_DONE, NLM_F_MULTI, 4, 12345, u32(0));
    for (std::size_t length = 1; length < NLMSG_HDRLEN; ++length) {
        SCOPED_TRACE("a tail of " + std::to_string(length) + " bytes");
        const ByteVector tail = firstBytes(next, length);

        // A message that a failed take must leave as it was.
        Message untouched{};
        untouched.header.nlmsg_len = 0xdeadbeef;

        const ExactBytes alone(tail);
        Bytes rest = alone.view();
        Message message = untouched;
        EXPECT_FALSE(takeMessage(rest, message));
        EXPECT_EQ(rest.data(), alone.view().data());
        EXPECT_EQ(rest.size(), length);
        EXPECT_EQ(message.header.nlmsg_len, untouched.header.nlmsg_len);

        const ExactBytes after(concat({whole, tail}));
        rest = after.view();
        Message first{};
        ASSERT_TRUE(takeMessage(rest, first));
        EXPECT_EQ(first.header.nlmsg_len, whole.size());
        EXPECT_EQ(first.header.nlmsg_type, RTM_NEWLINK);
        EXPECT_EQ(first.payload.size(), whole.size() - NLMSG_HDRLEN);
        EXPECT_EQ(rest.data(), after.view().data() + whole.size());
        EXPECT_EQ(rest.size(), length);
        message = untouched;
        EXPECT_FALSE(takeMessage(rest, message));
        EXPECT_EQ(rest.size(), length);
        EXPECT_EQ(message.header.nlmsg_len, untouched.header.nlmsg_len);
    }
}

} // namespace
