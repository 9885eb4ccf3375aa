#include "kernel/queries/namespace_id.hpp"

#include "kernel/allocation_guard.hpp"
#include "kernel/netlink/attribute_values.hpp"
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
        appendAttribute(request, NETNSA_FD, static_cast<std::uint32_t>(other.fd()));
        return namespaceIdFromReply(executeRequest(request, RTM_NEWNSID));
    });
}

Result<std::optional<std::int32_t>> namespaceIdFromReply(const Result<PayloadList>& reply) {
    if (!reply) {
        const Failure& failure = reply.error();
        if (failure.kind == FailureKind::KernelReply && failure.errorNumber == EOPNOTSUPP)
            return std::nullopt;
        return std::unexpected(failure);
    }
    if (reply->size() != 1) return malformed();
    auto id = decodeNamespaceId((*reply)[0]);
    if (!id) return std::unexpected(id.error());
    return *id;
}

//  +--------------+-----+   then attributes: NETNSA_NSID (signed 32 bits), ...
//  | rtgen_family | pad |
//  | 8 bits       | 24  |
//  +--------------+-----+
Result<std::int32_t> decodeNamespaceId(Bytes payload) {
    if (payload.size() < NLMSG_ALIGN(sizeof(rtgenmsg))) return malformed();
    std::optional<std::int32_t> id;
    auto walked = forEachAttribute(payload.subspan(NLMSG_ALIGN(sizeof(rtgenmsg))),
                                   [&](const Attribute& attribute) {
                                       if (attribute.type != NETNSA_NSID) return true;
                                       std::int32_t value = 0;
                                       if (!readNumber(attribute.value, value)) return false;
                                       id = value;
                                       return true;
                                   });
    if (!walked) return std::unexpected(walked.error());
    if (!id) return malformed();
    return *id;
}
