#include "report/printable_name.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PrintableName, ControlBytesBecomeHexEscapes) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"eth0", "eth0"},
        {"veth-blue.10", "veth-blue.10"},
        {"", ""},
        {"a\x1b!", "a\\x1b!"},
        {"\033[31mx", "\\x1b[31mx"},
        {"eth\n0", "eth\\x0a0"},
        {"\t", "\\x09"},
        {"\r", "\\x0d"},
        {"x\x1fy", "x\\x1fy"},
        {"x\x7fy", "x\\x7fy"},
        {"a\0b"s, "a\\x00b"},
        {" ~", " ~"},
        // UTF-8 C1 controls: both bytes escaped.
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"\xc2\x80", "\\xc2\\x80"},
        {"\xc2\x9f", "\\xc2\\x9f"},
        // Other UTF-8 passes through.
        {"\xc2\xa0", "\xc2\xa0"},
        {"\xc2\x7f", "\xc2\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe2\x80\x94", "\xe2\x80\x94"},
        {"\xc3\x9b", "\xc3\x9b"},
        // A lone lead byte at the end, or a stray continuation byte, is left alone.
        {"ab\xc2", "ab\xc2"},
        {"\x9b", "\x9b"},
    };
    for (const auto& [name, printed] : cases)
        EXPECT_EQ(printableName(name), printed) << name;
}

} // namespace
