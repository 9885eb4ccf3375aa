// mainTableRoutes on every message of the input alone, and on all of them at once.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "kernel/queries/route.hpp"
#include "report/ipv4_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/rtnetlink.h>
#include <string>
#include <sys/socket.h>

// Works out from the raw rtmsg of each payload whether its route should be kept, and holds the
// result of decoding that payload alone against it. `kept` and `failed` sum up these single runs
// and then predict the outcome for the whole list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PayloadList payloads = messagePayloads(inputBytes(data, size));
    std::size_t kept = 0;
    bool failed = false;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        auto routes = mainTableRoutes(onePayload(payloads[i]));
        // Tested before the header is copied, since memcpy below reads a whole rtmsg from the
        // payload.
        if (payloads[i].size() < sizeof(rtmsg)) {
            require(!routes, "a payload without a whole rtmsg fails, whatever its table");
            require(!routes.error().text.empty(), "a failure carries a text");
            failed = true;
            continue;
        }
        rtmsg header{};
        std::memcpy(&header, payloads[i].data(), sizeof header);
        // Read from the header alone, so the expectation does not depend on the decoder being
        // tested. Cloned routes are cache entries, not entries of the table.
        const bool main = header.rtm_family == AF_INET && !(header.rtm_flags & RTM_F_CLONED) &&
                          header.rtm_table == RT_TABLE_MAIN;
        if (!routes) {
            // A route that is filtered out has to be dropped before its attributes can cause an
            // error.
            require(main, "only a kept route is decoded, so only one can fail");
            require(!routes.error().text.empty(), "a failure carries a text");
            failed = true;
            continue;
        }
        require(routes->size() == (main ? 1u : 0u), "exactly the main-table IPv4 routes are kept");
        kept += routes->size();
        for (const RouteRecord& route : *routes) {
            require(route.prefixLength == header.rtm_dst_len, "the prefix is rtm_dst_len");
            std::string text;
            appendPrefixText(text, route.destination, route.prefixLength);
            require(!text.empty(), "every destination has a text");
            if (route.gateway) {
                text.clear();
                appendDottedDecimal(text, *route.gateway);
                require(!text.empty(), "gateway text");
            }
        }
    }

    auto routes = mainTableRoutes(payloads);
    // A single failing payload has to fail the whole list. An empty list leaves `failed` false and
    // has to succeed with 0 routes.
    require(routes.has_value() == !failed,
            "mainTableRoutes fails exactly when one of its payloads alone fails it");
    // Payloads from the main, local and main tables give 1 + 0 + 1, so the joint run has to return
    // 2.
    if (routes) require(routes->size() == kept, "mainTableRoutes keeps each payload's route");
    return 0;
}
