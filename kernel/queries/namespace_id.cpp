/*
 * Asks the kernel over rtnetlink which id the current namespace has for another one, in three
 * steps that feed each other. The request carries the other namespace's descriptor; the exchange's
 * outcome is then sorted into failure, no id or a single payload, and that payload is decoded.
 */
#include "kernel/queries/namespace_id.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/attributes.hpp"
#include "kernel/netlink/exchange.hpp"

#include <cerrno>
#include <linux/net_namespace.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

Result<std::optional<std::int32_t>> namespaceIdOf(const NamespaceHandle& other) {
    return guardAllocation([&other] {
        rtgenmsg header{};
        header.rtgen_family = AF_UNSPEC;
        Request request = makeRequest(RTM_GETNSID, NLM_F_REQUEST, header);
        // The kernel looks this number up among the process's open descriptors, so `other` must
        // stay open until the exchange ends.
        appendAttribute(request, NETNSA_FD, static_cast<std::uint32_t>(other.fd()));
        return namespaceIdFromReply(executeRequest(request, RTM_NEWNSID));
    });
}

Result<std::optional<std::int32_t>> namespaceIdFromReply(const Result<PayloadList>& reply) {
    if (!reply) {
        const Failure& failure = reply.error();
        // Both tests are needed: the same errno under another failure kind is passed on as a
        // failure.
        if (failure.kind == FailureKind::KernelReply && failure.errorNumber == EOPNOTSUPP)
            return std::nullopt;
        return std::unexpected(failure);
    }
    if (reply->size() != 1) return malformed();
    auto id = decodeNamespaceId((*reply)[0]);
    if (!id) return std::unexpected(id.error());
    return *id;
}

namespace {

// The one attribute an answer is read from.
constexpr AttributeRule namespaceIdRules[] = {
    rule::number<std::int32_t>(NETNSA_NSID),
};

} // namespace

//  +--------------+-----+   then attributes: NETNSA_NSID (signed 32 bits), ...
//  | rtgen_family | pad |
//  | 8 bits       | 24  |
//  +--------------+-----+
Result<std::int32_t> decodeNamespaceId(Bytes payload) {
    // The aligned size, 4 bytes for the 1-byte header, keeps the subspan below within the payload.
    if (payload.size() < NLMSG_ALIGN(sizeof(rtgenmsg))) return malformed();
    const auto attributes =
        parseAttributes<namespaceIdRules>(payload.subspan(NLMSG_ALIGN(sizeof(rtgenmsg))));
    if (!attributes) return malformed();
    // An answer without the id answers nothing.
    const auto id = attributes->number<std::int32_t>(NETNSA_NSID);
    if (!id) return malformed();
    return *id;
}
