#pragma once

#include "kernel/queries/address.hpp"
#include "kernel/queries/link.hpp"
#include "term/styles.hpp"

#include <string>

// "a.b.c.d/len", or "<nil>" for a record without a valid address.
[[nodiscard]] std::string addressText(const AddressRecord& record);

// One address line: the indentation in spaces, the address text in ipStyle, a newline.
void printAddressLine(int indentation, const AddressRecord& record, const ReportStyles& styles);

// The link's IPv4 addresses asked of the current namespace, one line each; nothing at all
// when the listing fails.
void printAddressLines(int indentation, const LinkRecord& link, const ReportStyles& styles);
