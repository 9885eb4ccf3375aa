#include "term/base_color.hpp"

#include <array>

namespace {

// The base colour nearest to each palette entry by HSLuv distance, the lowest index among
// equals. Held as a table, since the palette is fixed: the search is sixteen HSLuv conversions
// and distances per entry, and the conversions need the C library's maths, which the tool
// would otherwise load at every start for its 16-colour output alone. Sixteen entries a row.
// clang-format off
constexpr std::array<std::uint8_t, 256> nearestBaseColors{
// Begin of the table made by tools/base-color-table.sh; not to be edited by hand.
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15,
    0,  4,  4,  4, 12, 12,  2,  6, 12, 12, 12, 12,  2,  2,  6,  6,
   12, 12,  2,  2,  2,  6,  6, 12, 10, 10, 10, 14, 14, 14, 10, 10,
   10, 10, 14, 14,  1,  5, 12, 12, 12, 12,  3,  8, 12, 12, 12, 12,
    2,  2,  6, 12, 12, 12,  2,  2,  2,  6,  6, 12, 10, 10, 10, 10,
   14, 14, 10, 10, 10, 10, 14, 14,  1,  5,  5,  5, 12, 12,  3,  8,
   13, 12, 12, 12,  3,  3,  8, 12, 12, 12,  3, 10, 10,  6, 12, 12,
   10, 10, 10, 10, 14, 14, 10, 10, 10, 10, 10, 14,  1,  5,  5,  5,
    5, 12,  9,  8, 13, 13, 13, 13,  3,  9,  8, 13, 13, 13,  3,  3,
    3,  7, 12, 12, 11, 10, 10, 10, 14, 14, 10, 10, 10, 10, 10, 14,
    9, 13, 13, 13, 13, 13,  9,  9, 13, 13, 13, 13,  9,  9,  9, 13,
   13, 13,  3,  3,  7,  7, 13, 13, 11, 11, 11, 11,  7, 13, 11, 11,
   11, 10, 10, 14,  9,  9, 13, 13, 13, 13,  9,  9,  9, 13, 13, 13,
    9,  9,  9, 13, 13, 13, 11,  9,  9,  9, 13, 13, 11, 11, 11, 11,
    9, 13, 11, 11, 11, 11, 11, 15,  0,  0,  0,  0,  0,  0,  8,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  7,  7,  7,  7,  7,  7, 15, 15,
// End of the table made by tools/base-color-table.sh.
};
// clang-format on

} // namespace

int nearestBaseColor(std::uint8_t paletteIndex) {
    return nearestBaseColors[paletteIndex];
}
