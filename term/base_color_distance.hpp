#pragma once

#include <cstdint>

// HSLuv distance between a palette entry and base colour 0..15: what picks the nearest base
// colour of an entry (term/base_color.hpp).
[[nodiscard]] double baseColorDistance(std::uint8_t paletteIndex, int baseIndex);
