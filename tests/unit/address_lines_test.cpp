/*
 * Compares the line appendAddressLine writes with a literal, byte for byte, so a change in
 * spacing, colour sequence or newline fails a case. Records built by address() go through lineText
 * together with an indentation and the styles buildStyles makes for a colour level.
 */
#include "line_text.hpp"
#include "report/address_lines.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Sets just the two fields the expected lines depend on; a nullopt value gives the line <nil>,
// with no prefix length after it.
AddressRecord address(std::optional<IPv4Address> value, std::uint8_t prefixLength) {
    AddressRecord record;
    record.address = value;
    record.prefixLength = prefixLength;
    return record;
}

// In the coloured rows the reset comes before the newline, so the colour ends with the address
// text; kNone rows hold no escape bytes.
TEST(AddressLine, IndentationAddressTextNewline) {
    const struct {
        const char* what;
        int indentation;
        AddressRecord record;
        ColorSupport level;
        std::string expected;
    } cases[] = {
        {"a host link's address", 3, address(IPv4Address{192, 168, 1, 10}, 24), kNone,
         "   192.168.1.10/24\n"},
        {"a peer's address", 6, address(IPv4Address{10, 200, 1, 2}, 24), kNone,
         "      10.200.1.2/24\n"},
        {"an interface's address in a peer's namespace", 8, address(IPv4Address{10, 200, 1, 2}, 24),
         kNone, "        10.200.1.2/24\n"},
        // The host part is kept as it is.
        {"host bits kept", 3, address(IPv4Address{10, 0, 0, 255}, 8), kNone, "   10.0.0.255/8\n"},
        {"the longest text", 3, address(IPv4Address{255, 255, 255, 255}, 32), kNone,
         "   255.255.255.255/32\n"},
        {"prefix 0", 3, address(IPv4Address{0, 0, 0, 0}, 0), kNone, "   0.0.0.0/0\n"},
        {"no valid address", 3, address(std::nullopt, 0), kNone, "   <nil>\n"},
        {"256 colours", 3, address(IPv4Address{127, 0, 0, 1}, 8), kIndexed256,
         "   \x1b[38;5;203m127.0.0.1/8\x1b[0m\n"},
        {"16 colours: bright red", 3, address(IPv4Address{127, 0, 0, 1}, 8), kBasic16,
         "   \x1b[91m127.0.0.1/8\x1b[0m\n"},
        {"the indentation is never styled", 6, address(std::nullopt, 0), kBasic16,
         "      \x1b[91m<nil>\x1b[0m\n"},
    };
    // A mismatch doesn't stop the loop, so what must tell the rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(lineText(appendAddressLine, c.indentation, c.record, buildStyles(c.level)),
                  c.expected)
            << c.what;
}

// The longest address text, in colour, at the deepest indentation.
TEST(AddressLine, TheLongestLine) {
    const AddressRecord longest = address(IPv4Address{255, 255, 255, 255}, 32);
    // 42 bytes: 8 blanks, 11 for the colour, 18 of text, 4 for the reset and the newline.
    EXPECT_EQ(lineText(appendAddressLine, 8, longest, buildStyles(kIndexed256)),
              "        \x1b[38;5;203m255.255.255.255/32\x1b[0m\n");
}

} // namespace
