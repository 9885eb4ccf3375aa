#include "report/route_lines.hpp"

#include "report/ipv4_text.hpp"
#include "report/printable_name.hpp"
#include "term/in_place.hpp"

#include <algorithm>
#include <cstddef>

namespace {

char* writeWord(char* at, std::string_view word) {
    return std::ranges::copy(word, at).out;
}

} // namespace

void appendRouteLine(std::string& out, int indentation, const RouteRecord& route,
                     std::optional<std::string_view> device) {
    const auto spaces = static_cast<std::size_t>(indentation);
    // Up to the device's name, which is made printable as it is appended.
    const std::size_t most = spaces + prefixTextMax + 1 + 4 + dottedDecimalMax + 1 + 4;
    appendInPlace(out, most, [&](char* at) {
        at = std::fill_n(at, spaces, ' ');
        at = writePrefixText(at, route.destination, route.prefixLength);
        *at++ = ' ';
        if (route.gateway) at = writeDottedDecimal(writeWord(at, "via "), *route.gateway);
        *at++ = ' ';
        if (device) at = writeWord(at, "dev ");
        return at;
    });
    if (device) appendPrintableName(out, *device);
    out += '\n';
}
