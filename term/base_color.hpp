#pragma once

#include <cstdint>

// Index 0..15 of the base colour nearest to a palette entry, by HSLuv distance; among equal
// distances the lowest index wins.
[[nodiscard]] int nearestBaseColor(std::uint8_t paletteIndex);
