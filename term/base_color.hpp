#pragma once

#include <cstdint>

// Index 0..15 of the base colour nearest to a palette entry, by HSLuv distance; among equal
// distances the lowest index wins.
[[nodiscard]] int nearestBaseColor(std::uint8_t paletteIndex);

// HSLuv distance between a palette entry and base colour 0..15.
[[nodiscard]] double baseColorDistance(std::uint8_t paletteIndex, int baseIndex);
