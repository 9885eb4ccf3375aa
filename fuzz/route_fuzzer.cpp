// isMainTableIPv4Route and decodeRoute on every message of the input, and mainTableRoutes.
#include "fuzz/invariant.hpp"
#include "fuzz/message_split.hpp"
#include "kernel/queries/route.hpp"
#include "report/ipv4_text.hpp"

#include <cstddef>
#include <cstdint>
#include <linux/rtnetlink.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PayloadList payloads = messagePayloads(inputBytes(data, size));
    std::size_t selected = 0;
    std::size_t decoded = 0;
    bool tooShort = false; // a payload without a whole rtmsg is malformed, whatever its table
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        if (payloads[i].size() < sizeof(rtmsg)) tooShort = true;
        const bool main = isMainTableIPv4Route(payloads[i]);
        auto route = decodeRoute(payloads[i]);
        if (main) ++selected;
        if (!route) {
            require(!route.error().text.empty(), "a failure carries a text");
            continue;
        }
        if (main) ++decoded;
        std::string text;
        appendPrefixText(text, route->destination, route->prefixLength);
        require(!text.empty(), "every destination has a text");
        if (route->gateway) {
            text.clear();
            appendDottedDecimal(text, *route->gateway);
            require(!text.empty(), "gateway text");
        }
    }

    auto routes = mainTableRoutes(payloads);
    require(routes.has_value() == (!tooShort && decoded == selected),
            "mainTableRoutes fails exactly when a payload is too short for its rtmsg or a "
            "selected payload does not decode");
    if (routes) require(routes->size() == selected, "mainTableRoutes keeps every selected route");
    return 0;
}
