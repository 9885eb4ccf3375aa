#pragma once

#include <cstdint>
#include <optional>

// A set of SGR attributes; a small value, copied freely.
struct TextStyle {
    bool bold = false;
    bool faint = false;
    std::optional<std::uint8_t> foreground; // palette index 16..255
};
