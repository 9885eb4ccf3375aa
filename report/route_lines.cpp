#include "report/route_lines.hpp"

#include "report/ipv4_text.hpp"
#include "report/printable_name.hpp"
#include "term/in_place.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::string_view via = "via ";
constexpr std::string_view dev = "dev ";

char* writeWord(char* at, std::string_view word) {
    return std::ranges::copy(word, at).out;
}

} // namespace

void appendRouteLine(std::string& out, int indentation, const RouteRecord& route,
                     std::optional<std::string_view> device) {
    const auto spaces = static_cast<std::size_t>(indentation);
    const std::size_t gatewayMax = via.size() + dottedDecimalMax;
    const std::size_t deviceMax = device ? dev.size() + printableNameMax(device->size()) : 0;
    const std::size_t most = spaces + prefixTextMax + 1 + gatewayMax + 1 + deviceMax + 1;
    appendInPlace(out, most, [&](char* at) {
        at = writeIndentation(at, spaces);
        at = writePrefixText(at, route.destination, route.prefixLength);
        *at++ = ' ';
        if (route.gateway) at = writeDottedDecimal(writeWord(at, via), *route.gateway);
        *at++ = ' ';
        if (device) at = writePrintableName(writeWord(at, dev), *device);
        *at++ = '\n';
        return at;
    });
}
