/*
 * Builds address lines in which only the address text is styled; indentation and newline stay
 * plain.
 */
#include "report/address_lines.hpp"

#include "report/ipv4_text.hpp"
#include "term/render.hpp"

std::string addressText(const AddressRecord& record) {
    if (!record.address) return "<nil>";
    return prefixText(*record.address, record.prefixLength);
}

void appendAddressLine(std::string& out, int indentation, const AddressRecord& record,
                       const ReportStyles& styles, ColorSupport level) {
    // Indentation must not be negative: the cast would make it a huge count.
    out.append(static_cast<std::size_t>(indentation), ' ');
    appendRendered(out, level, styles.ipStyle, addressText(record));
    out += '\n';
}
