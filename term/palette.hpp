#pragma once

#include <cstdint>

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The colour of an entry of the 256-colour palette: 16 base colours, the 6x6x6 cube, 24 greys.
[[nodiscard]] Rgb paletteColor(std::uint8_t index);
