#pragma once

#include "kernel/queries/address.hpp"
#include "term/styles.hpp"

#include <string>

// One address line appended to `out`: the indentation in spaces, the address text in
// ipStyle, a newline: "   10.200.1.1/24". The text is "a.b.c.d/len", or "<nil>" for a record
// without a valid address.
void appendAddressLine(std::string& out, int indentation, const AddressRecord& record,
                       const ReportStyles& styles);
