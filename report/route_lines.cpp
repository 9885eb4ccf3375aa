/*
 * Builds one route line piece by piece in the caller's string, with the gateway and device words
 * written only when those values are present.
 */
#include "report/route_lines.hpp"

#include "report/ipv4_text.hpp"
#include "report/printable_name.hpp"

#include <cstddef>

void appendRouteLine(std::string& out, int indentation, const RouteRecord& route,
                     std::optional<std::string_view> device) {
    // The count must not be negative: the cast would turn it into a huge size and append would
    // throw.
    out.append(static_cast<std::size_t>(indentation), ' ');
    appendPrefixText(out, route.destination, route.prefixLength);
    out += ' ';
    if (route.gateway) {
        out += "via ";
        appendDottedDecimal(out, *route.gateway);
    }
    out += ' ';
    if (device) {
        out += "dev ";
        appendPrintableName(out, *device);
    }
    out += '\n';
}
