#pragma once

#include "kernel/queries/address.hpp"
#include "term/styles.hpp"

#include <string>

// "a.b.c.d/len", or "<nil>" for a record without a valid address.
[[nodiscard]] std::string addressText(const AddressRecord& record);

// One address line appended to `out`: the indentation in spaces, the address text in
// ipStyle, a newline: "   10.200.1.1/24".
void appendAddressLine(std::string& out, int indentation, const AddressRecord& record,
                       const ReportStyles& styles);
