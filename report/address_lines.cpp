#include "report/address_lines.hpp"

#include "kernel/queries/address.hpp"
#include "report/completeness.hpp"
#include "report/ipv4_text.hpp"
#include "report/output.hpp"
#include "term/render.hpp"

#include <string>

std::string addressText(const AddressRecord& record) {
    if (!record.address) return "<nil>";
    return prefixText(*record.address, record.prefixLength);
}

void printAddressLine(int indentation, const AddressRecord& record, const ReportStyles& styles) {
    print(std::string(static_cast<std::size_t>(indentation), ' '));
    print(render(styles.ipStyle, addressText(record)));
    print("\n");
}

void printAddressLines(int indentation, const LinkRecord& link, const ReportStyles& styles) {
    auto addrs = listIPv4Addresses(link);
    if (!addrs) {
        noteFailure(Query::Listing, addrs.error());
        return;
    }
    for (const AddressRecord& record : *addrs)
        printAddressLine(indentation, record, styles);
}
