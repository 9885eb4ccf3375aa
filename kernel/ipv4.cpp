#include "kernel/ipv4.hpp"

#include <format>

std::string dottedDecimal(const IPv4Address& address) {
    return std::format("{}.{}.{}.{}", address[0], address[1], address[2], address[3]);
}
