#include "kernel/ipv4.hpp"

std::string dottedDecimal(const IPv4Address& address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(address[i]);
    }
    return text;
}

std::string prefixText(const IPv4Address& address, unsigned prefixLength) {
    return dottedDecimal(address) + "/" + std::to_string(prefixLength);
}
