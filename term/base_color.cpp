/*
 * Maps a palette colour to one of the first 16 entries by measuring its HSLuv distance to each in
 * turn.
 */
#include "term/base_color.hpp"

#include "term/hsluv.hpp"
#include "term/palette.hpp"

#include <limits>

namespace {

constexpr int baseColorCount = 16;

} // namespace

double baseColorDistance(std::uint8_t paletteIndex, int baseIndex) {
    return hsluvDistance(toHsluv(paletteColor(paletteIndex)),
                         toHsluv(paletteColor(static_cast<std::uint8_t>(baseIndex))));
}

int nearestBaseColor(std::uint8_t paletteIndex) {
    int nearest = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int base = 0; base < baseColorCount; ++base) {
        const double distance = baseColorDistance(paletteIndex, base);
        // Strictly less keeps the earlier index on a tie, which makes the result independent of
        // later equal entries.
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = base;
        }
    }
    return nearest;
}
