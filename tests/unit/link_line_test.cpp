/*
 * Compares whole report lines, byte for byte, with what appendLinkLine and appendInterfaceLine
 * produce. Each table case builds a record with link(), turns its colour level into styles and
 * collects the line through lineText, which starts from an empty string. Plain cases pin the
 * spacing and escaping; coloured ones also pin where each style opens and resets. Further tests
 * cover a buffer that already holds text and fields at their longest.
 */
#include "line_text.hpp"
#include "report/link_line.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <net/if.h>
#include <string>
#include <vector>

namespace {

LinkRecord link(std::string name, std::vector<std::uint8_t> hardwareAddress, std::uint32_t mtu,
                std::uint32_t flags) {
    LinkRecord record;
    record.name = std::move(name);
    // assign refuses more than 32 bytes. EXPECT, unlike ASSERT, may stand in a function that
    // returns a value, so a refusal fails the test but the record is still returned, with an empty
    // address.
    EXPECT_TRUE(record.hardwareAddress.assign(hardwareAddress));
    record.mtu = mtu;
    record.flags = flags;
    return record;
}

const std::vector<std::uint8_t> kEthernet{0x52, 0x54, 0x00, 0x12, 0x34, 0x56};

// One row for either line function: the record and colour level go in, and expected is the
// complete line with its newline.
struct LineCase {
    const char* what;
    LinkRecord link;
    ColorSupport level;
    std::string expected;
};

TEST(LinkLine, NameHardwareAddressMtuState) {
    // Address and MTU each bring their own leading space, on top of the one after the name. So
    // "eth0" is followed by two spaces before its address, and "lo", with an empty address, by
    // three before 65536.
    const LineCase cases[] = {
        {"an Ethernet link", link("eth0", kEthernet, 1500, IFF_UP), kNone,
         "eth0  52:54:00:12:34:56 1500 UP\n"},
        // The faint hardware-address field keeps its leading space when it is empty.
        {"no hardware address", link("lo", {}, 65536, IFF_UP), kNone, "lo   65536 UP\n"},
        {"administratively down", link("br0", {0x02, 0, 0, 0, 0, 0xaa}, 1500, 0), kNone,
         "br0  02:00:00:00:00:aa 1500 DOWN\n"},
        // Carrier and the other flags play no part.
        {"up without carrier", link("v0", {}, 1500, IFF_UP | IFF_BROADCAST), kNone,
         "v0   1500 UP\n"},
        {"a byte below 0x10 keeps its zero", link("t", {0x0a, 0x00, 0xff}, 0, 0), kNone,
         "t  0a:00:ff 0 DOWN\n"},
        {"an escaped name", link("e\x1b[2J", {}, 1500, 0), kNone, "e\\x1b[2J   1500 DOWN\n"},
        {"256 colours", link("lo", {}, 65536, 0), kIndexed256,
         "\x1b[1;38;5;63mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m "
         "\x1b[38;5;196mDOWN\x1b[0m\n"},
        {"16 colours", link("br0", {0x02, 0, 0, 0, 0, 0xaa}, 1500, IFF_UP), kBasic16,
         "\x1b[1;94mbr0\x1b[0m \x1b[2m 02:00:00:00:00:aa\x1b[0m\x1b[2m 1500\x1b[0m "
         "\x1b[92mUP\x1b[0m\n"},
        // The escape is made before the style: its bytes are inside the colour.
        {"an escaped name in colour", link("a\\b", {}, 1, IFF_UP), kIndexed256,
         "\x1b[1;38;5;63ma\\x5cb\x1b[0m \x1b[2m \x1b[0m\x1b[2m 1\x1b[0m \x1b[38;5;42mUP\x1b[0m\n"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(lineText(appendLinkLine, c.link, buildStyles(c.level)), c.expected) << c.what;
}

TEST(InterfaceLine, FiveSpacesNameState) {
    // Address and MTU are filled in for some records to show that they leave no trace in this
    // shorter line.
    const LineCase cases[] = {
        {"up", link("veth1", kEthernet, 1500, IFF_UP), kNone, "     veth1 UP\n"},
        {"down, no hardware address", link("lo", {}, 65536, 0), kNone, "     lo DOWN\n"},
        {"an ill-formed name", link("\xff", {}, 1500, IFF_UP), kNone, "     \\xff UP\n"},
        {"256 colours", link("veth1", kEthernet, 1500, IFF_UP), kIndexed256,
         "     \x1b[1;38;5;63mveth1\x1b[0m \x1b[38;5;42mUP\x1b[0m\n"},
        {"16 colours", link("lo", {}, 65536, 0), kBasic16,
         "     \x1b[1;94mlo\x1b[0m \x1b[91mDOWN\x1b[0m\n"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(lineText(appendInterfaceLine, c.link, buildStyles(c.level)), c.expected)
            << c.what;
}

// A line is appended: what the buffer held stays in front of it.
TEST(LinkLine, AppendsToWhatIsThere) {
    std::string out = "before\n";
    appendLinkLine(out, link("lo", {}, 65536, IFF_UP), buildStyles(kNone));
    EXPECT_EQ(out, "before\nlo   65536 UP\n");
}

// Every field at its longest, in colour: a name of nothing but escapes, the longest hardware
// address a device has, the largest MTU.
TEST(LinkLine, TheLongestLine) {
    // Each 0x7f byte prints as the four characters \x7f, so 15 bytes become 60.
    const auto [name, printedName] = longestEscapedName(0x7f);
    // 32 bytes print as 95 characters: "ab", then 31 times ":ab".
    std::string address = "ab";
    for (int i = 1; i < 32; ++i)
        address += ":ab";
    // IFF_BROADCAST without IFF_UP makes the flags nonzero, yet the state must still be DOWN.
    const LinkRecord record =
        link(name, std::vector<std::uint8_t>(32, 0xab), 4294967295U, IFF_BROADCAST);
    EXPECT_EQ(lineText(appendLinkLine, record, buildStyles(kIndexed256)),
              "\x1b[1;38;5;63m" + printedName + "\x1b[0m \x1b[2m " + address +
                  "\x1b[0m\x1b[2m 4294967295\x1b[0m \x1b[38;5;196mDOWN\x1b[0m\n");
    EXPECT_EQ(lineText(appendInterfaceLine, record, buildStyles(kIndexed256)),
              "     \x1b[1;38;5;63m" + printedName + "\x1b[0m \x1b[38;5;196mDOWN\x1b[0m\n");
}

} // namespace
