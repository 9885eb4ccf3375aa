#include "fixture_bytes.hpp"
#include "kernel/queries/namespace_id.hpp"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <linux/net_namespace.h>

namespace {

using namespace fixture;

// The RTM_NEWNSID answer to RTM_GETNSID with NETNSA_FD, asked inside a namespace that
// knows the starting one as id 3 (`ip netns set origin 3`, say).
ByteVector answer(std::int32_t id) {
    return concat({rtgen(), attr(NETNSA_NSID, u32(static_cast<std::uint32_t>(id)))});
}

TEST(DecodeNamespaceId, Ids) {
    const std::pair<const char*, std::pair<ByteVector, std::int32_t>> cases[] = {
        {"assigned id 3", {answer(3), 3}},
        {"assigned id 0", {answer(0), 0}},
        {"NETNSA_NSID_NOT_ASSIGNED", {answer(NETNSA_NSID_NOT_ASSIGNED), -1}},
        {"another attribute first",
         {concat({rtgen(), attr(NETNSA_CURRENT_NSID, u32(7)), attr(NETNSA_NSID, u32(3))}), 3}},
    };
    for (const auto& [what, c] : cases) {
        auto id = decodeNamespaceId(view(c.first));
        ASSERT_TRUE(id) << what << ": " << id.error().text;
        EXPECT_EQ(*id, c.second) << what;
    }
}

TEST(DecodeNamespaceId, MalformedOrMissingIsInvalidArgument) {
    const std::pair<const char*, ByteVector> cases[] = {
        {"no NETNSA_NSID", rtgen()},
        {"only another attribute", concat({rtgen(), attr(NETNSA_CURRENT_NSID, u32(7))})},
        {"NETNSA_NSID of two bytes", concat({rtgen(), attr(NETNSA_NSID, bytes({3, 0}))})},
        {"empty payload", {}},
        {"payload shorter than rtgenmsg", bytes({0, 0})},
        // The walk's bounds are tabled in attributes_test.cpp; this one shows that the
        // attributes after the header go through it.
        {"attribute length past the end", with16At(answer(3), 4, 12)},
    };
    for (const auto& [what, payload] : cases) {
        auto id = decodeNamespaceId(view(payload));
        ASSERT_FALSE(id) << what;
        EXPECT_EQ(id.error().text, "invalid argument") << what;
    }
}

// Only a kernel that has no RTM_GETNSID at all gives no id: rtnetlink answers a message type
// it has no handler for with EOPNOTSUPP. Any other failure keeps the query failed, so the
// veth search does not fall back to matching by index alone.
TEST(NamespaceIdFromReply, OnlyAnUnknownRequestMeansTheKernelCannotSay) {
    const Result<PayloadList> unknownType =
        std::unexpected(Failure{"operation not supported", FailureKind::KernelReply, EOPNOTSUPP});
    auto none = namespaceIdFromReply(unknownType);
    ASSERT_TRUE(none) << none.error().text;
    EXPECT_EQ(*none, std::nullopt);

    const Failure failures[] = {
        {"no buffer space available", FailureKind::System, ENOBUFS},
        {"operation not supported", FailureKind::System, EOPNOTSUPP},
        {"invalid argument", FailureKind::KernelReply, EINVAL},
        {"invalid argument", FailureKind::Malformed},
    };
    for (const Failure& failure : failures) {
        auto id = namespaceIdFromReply(std::unexpected(failure));
        ASSERT_FALSE(id) << failure.text;
        EXPECT_EQ(id.error().kind, failure.kind) << failure.text;
    }
}

TEST(NamespaceIdFromReply, TheOneAnswerIsDecoded) {
    PayloadList one;
    const ByteVector payload = answer(3);
    one.append(view(payload));
    auto id = namespaceIdFromReply(one);
    ASSERT_TRUE(id) << id.error().text;
    EXPECT_EQ(*id, std::optional<std::int32_t>(3));

    PayloadList two;
    two.append(view(payload));
    two.append(view(payload));
    auto twice = namespaceIdFromReply(two);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().text, "invalid argument");
}

} // namespace
