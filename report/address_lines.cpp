/*
 * Appends one indented, styled address line to the caller's string, keeping what it already holds.
 */
#include "report/address_lines.hpp"

#include "report/ipv4_text.hpp"
#include "term/render.hpp"

#include <cstddef>

namespace {

void appendAddressText(std::string& out, const AddressRecord& record) {
    if (record.address)
        appendPrefixText(out, *record.address, record.prefixLength);
    else
        out += "<nil>";
}

} // namespace

void appendAddressLine(std::string& out, int indentation, const AddressRecord& record,
                       const ReportStyles& styles) {
    // Indentation must not be negative: the cast would make -1 the largest size_t.
    out.append(static_cast<std::size_t>(indentation), ' ');
    appendStyled(out, styles.level, styles.ipStyle, [&] { appendAddressText(out, record); });
    out += '\n';
}
