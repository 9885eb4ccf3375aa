#pragma once

#include "kernel/failure.hpp"
#include "kernel/payload_list.hpp"
#include "kernel/request.hpp"

#include <cstdint>
#include <optional>

// Sends one request on a fresh rtnetlink socket of the calling thread's current network
// namespace and returns the payloads of the replies: those of `expectedType` when given,
// otherwise of every type but NLMSG_DONE and NLMSG_ERROR. The socket is closed on every path.
[[nodiscard]] Result<PayloadList> executeRequest(const Request& request,
                                                 std::optional<std::uint16_t> expectedType);

// Called just before each request is sent, so that output printed so far reaches the
// reader before the tool waits on the kernel.
using BeforeQueryHook = void (*)();
void setBeforeQueryHook(BeforeQueryHook hook);
