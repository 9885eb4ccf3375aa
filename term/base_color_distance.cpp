/*
 * Converts both palette colours to HSLuv on each call and measures the distance between the
 * results.
 */
#include "term/base_color_distance.hpp"

#include "term/hsluv.hpp"
#include "term/palette.hpp"

double baseColorDistance(std::uint8_t paletteIndex, int baseIndex) {
    return hsluvDistance(toHsluv(paletteColor(paletteIndex)),
                         toHsluv(paletteColor(static_cast<std::uint8_t>(baseIndex))));
}
