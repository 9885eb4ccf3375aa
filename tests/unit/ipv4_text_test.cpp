#include "line_text.hpp"
#include "report/ipv4_text.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Every number at the edges of its length, in every place of the address.
TEST(Ipv4Text, DottedDecimalAndPrefix) {
    const struct {
        IPv4Address address;
        unsigned prefixLength;
        std::string dotted;
    } cases[] = {
        {{0, 0, 0, 0}, 0, "0.0.0.0"},
        {{9, 10, 99, 100}, 8, "9.10.99.100"},
        {{100, 99, 10, 9}, 24, "100.99.10.9"},
        {{255, 1, 200, 19}, 32, "255.1.200.19"},
        {{255, 255, 255, 255}, 4294967295U, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        const std::string prefix = c.dotted + "/" + std::to_string(c.prefixLength);
        EXPECT_EQ(lineText(appendDottedDecimal, c.address), c.dotted);
        EXPECT_EQ(lineText(appendPrefixText, c.address, c.prefixLength), prefix);
        // Appended after what the line holds.
        std::string line = "at ";
        appendPrefixText(line, c.address, c.prefixLength);
        appendDottedDecimal(line, c.address);
        EXPECT_EQ(line, "at " + prefix + c.dotted);
    }
}

} // namespace
