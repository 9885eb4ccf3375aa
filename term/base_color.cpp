#include "term/base_color.hpp"

#include "term/hsluv.hpp"
#include "term/palette.hpp"

#include <array>
#include <limits>
#include <optional>

namespace {

constexpr int baseColorCount = 16;

// The search over the base colours: sixteen HSLuv conversions and distances.
int searchNearestBaseColor(std::uint8_t paletteIndex) {
    int nearest = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int base = 0; base < baseColorCount; ++base) {
        const double distance = baseColorDistance(paletteIndex, base);
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = base;
        }
    }
    return nearest;
}

// Process-wide, as the palette is fixed: each entry is searched for once, where every styled
// text in 16 colours asks for its colour again and the search costs thousands of instructions.
// The tool runs one thread by design, so nothing guards it.
std::array<std::optional<std::uint8_t>, 256> nearestFound;

} // namespace

double baseColorDistance(std::uint8_t paletteIndex, int baseIndex) {
    return hsluvDistance(toHsluv(paletteColor(paletteIndex)),
                         toHsluv(paletteColor(static_cast<std::uint8_t>(baseIndex))));
}

int nearestBaseColor(std::uint8_t paletteIndex) {
    std::optional<std::uint8_t>& found = nearestFound[paletteIndex];
    if (!found) found = static_cast<std::uint8_t>(searchNearestBaseColor(paletteIndex));
    return *found;
}
