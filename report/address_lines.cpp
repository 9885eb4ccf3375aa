#include "report/address_lines.hpp"

#include "report/ipv4_text.hpp"
#include "term/in_place.hpp"
#include "term/render.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::string_view noAddress = "<nil>";

char* writeAddressText(char* at, const AddressRecord& record) {
    if (!record.address) return std::ranges::copy(noAddress, at).out;
    return writePrefixText(at, *record.address, record.prefixLength);
}

constexpr std::size_t addressTextMax = std::max(noAddress.size(), prefixTextMax);

} // namespace

std::string addressText(const AddressRecord& record) {
    std::string text;
    appendInPlace(text, addressTextMax, [&](char* at) { return writeAddressText(at, record); });
    return text;
}

void appendAddressLine(std::string& out, int indentation, const AddressRecord& record,
                       const ReportStyles& styles, ColorSupport level) {
    const auto spaces = static_cast<std::size_t>(indentation);
    const std::size_t most = spaces + styleStartMax + addressTextMax + styleEndMax + 1;
    appendInPlace(out, most, [&](char* at) {
        at = writeIndentation(at, spaces);
        at = writeStyleStart(at, level, styles.ipStyle);
        at = writeAddressText(at, record);
        at = writeStyleEnd(at, level, styles.ipStyle);
        *at++ = '\n';
        return at;
    });
}
