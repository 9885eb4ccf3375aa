#pragma once

#include "kernel/netlink/ipv4_address.hpp"

#include <string>

// Dotted decimal, appended to a line being built: four numbers without leading zeros joined
// by ".".
void appendDottedDecimal(std::string& out, const IPv4Address& address);

// The address, "/", the prefix length: the host part is kept as it is.
void appendPrefixText(std::string& out, const IPv4Address& address, unsigned prefixLength);
