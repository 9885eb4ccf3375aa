/*
 * Checks, one stage at a time, how a palette index becomes one of the sixteen base colours: the
 * RGB value of the index, HSLuv coordinates, the distance from an index to a base colour, and the
 * choice of the nearest. The tables pin fixed results. The last test instead compares
 * nearestBaseColor with baseColorDistance over all 256 indices, so a change to the distance shifts
 * both sides there and has to be caught by the tables.
 */
#include "term/base_color.hpp"
#include "term/base_color_distance.hpp"
#include "term/hsluv.hpp"
#include "term/palette.hpp"

#include <gtest/gtest.h>

namespace {

struct PaletteCase {
    std::uint8_t index;
    Rgb color;
};

// Indices 16 to 231 count through a cube with six levels per channel: 0x00, 0x5f, 0x87, 0xaf,
// 0xd7, 0xff. Index 33 is 16 + 0 * 36 + 2 * 6 + 5, so red takes level 0, green level 2 and blue
// level 5. Greys start at 232 and rise by ten: index 244 is 8 + 12 * 10 = 0x80.
TEST(Palette, BaseCubeAndGreyEntries) {
    const PaletteCase cases[] = {
        {0, {0x00, 0x00, 0x00}},   {7, {0xc0, 0xc0, 0xc0}},   {8, {0x80, 0x80, 0x80}},
        {12, {0x00, 0x00, 0xff}},  {15, {0xff, 0xff, 0xff}},  {16, {0x00, 0x00, 0x00}},
        {33, {0x00, 0x87, 0xff}},  {42, {0x00, 0xd7, 0x87}},  {63, {0x5f, 0x5f, 0xff}},
        {196, {0xff, 0x00, 0x00}}, {203, {0xff, 0x5f, 0x5f}}, {231, {0xff, 0xff, 0xff}},
        {232, {0x08, 0x08, 0x08}}, {244, {0x80, 0x80, 0x80}}, {255, {0xee, 0xee, 0xee}},
    };
    for (const auto& c : cases) {
        const Rgb got = paletteColor(c.index);
        // Widened to int because a stream prints a std::uint8_t as a character.
        EXPECT_EQ(got.red, c.color.red) << "index " << int{c.index};
        EXPECT_EQ(got.green, c.color.green) << "index " << int{c.index};
        EXPECT_EQ(got.blue, c.color.blue) << "index " << int{c.index};
    }
}

// Hue is in degrees, saturation and lightness run from 0 to 1. Colours without a hue are expected
// to report 0 for it.
struct HsluvCase {
    Rgb color;
    double hue;
    double saturation;
    double lightness;
};

TEST(Hsluv, ReferenceCoordinates) {
    // Colours on a face of the RGB cube sit on the gamut boundary: full saturation.
    const HsluvCase cases[] = {
        {{0xff, 0x00, 0x00}, 12.177050630061776, 1.0, 0.5323711559542933},
        {{0x80, 0x00, 0x00}, 12.177050630061776, 1.0, 0.2553332431},
        {{0x00, 0x00, 0xff}, 265.8743202181779, 1.0, 0.3230087290398002},
        {{0xff, 0xff, 0xff}, 0.0, 0.0, 1.0},
        {{0x00, 0x00, 0x00}, 0.0, 0.0, 0.0},
        {{0x80, 0x80, 0x80}, 0.0, 0.0, 0.5358501345},
    };
    for (const auto& c : cases) {
        const Hsluv got = toHsluv(c.color);
        EXPECT_NEAR(got.hue, c.hue, 1e-9);
        EXPECT_NEAR(got.saturation, c.saturation, 1e-9);
        EXPECT_NEAR(got.lightness, c.lightness, 1e-9);
    }
}

struct NearestCase {
    std::uint8_t index;
    int nearest;
    double nearestDistance;
    int next;
    double nextDistance;
};

TEST(NearestBaseColor, IndicesOfTheStyles) {
    const NearestCase cases[] = {
        {63, 12, 0.170, 4, 0.363}, {203, 9, 0.087, 1, 0.364}, {42, 10, 0.202, 2, 0.343},
        {196, 9, 0.000, 1, 0.277}, {33, 12, 0.271, 4, 0.453},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestBaseColor(c.index), c.nearest) << "index " << int{c.index};
        // The table gives distances to three decimals, so the tolerance is half a unit of the last
        // one.
        EXPECT_NEAR(baseColorDistance(c.index, c.nearest), c.nearestDistance, 0.0005);
        EXPECT_NEAR(baseColorDistance(c.index, c.next), c.nextDistance, 0.0005);
        // The runner-up is strictly closer than every other base colour.
        for (int base = 0; base < 16; ++base) {
            if (base == c.nearest || base == c.next) continue;
            EXPECT_GT(baseColorDistance(c.index, base), baseColorDistance(c.index, c.next))
                << "index " << int{c.index} << " base " << base;
        }
    }
}

TEST(NearestBaseColor, ExactMatchesMapToThemselves) {
    const std::pair<std::uint8_t, int> cases[] = {
        {16, 0}, {196, 9}, {46, 10}, {226, 11}, {21, 12}, {201, 13}, {51, 14}, {231, 15}, {244, 8},
    };
    for (const auto& [index, base] : cases)
        EXPECT_EQ(nearestBaseColor(index), base) << "index " << int{index};
    for (int base = 0; base < 16; ++base)
        EXPECT_EQ(nearestBaseColor(static_cast<std::uint8_t>(base)), base);
}

TEST(NearestBaseColor, EveryPaletteEntryFindsABaseColour) {
    // The counter is an int: a std::uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int index = 16; index <= 255; ++index) {
        const int base = nearestBaseColor(static_cast<std::uint8_t>(index));
        EXPECT_GE(base, 0) << "index " << index;
        EXPECT_LE(base, 15) << "index " << index;
    }
}

// Every entry, asked twice: the base colour at the least distance, the lowest index among
// equals, the second answer as the first.
TEST(NearestBaseColor, EveryEntryTheLeastDistanceEachTimeItIsAsked) {
    for (int index = 0; index <= 255; ++index) {
        const auto entry = static_cast<std::uint8_t>(index);
        int least = 0;
        // The strict comparison keeps the lower index when two distances are equal.
        for (int base = 1; base < 16; ++base)
            if (baseColorDistance(entry, base) < baseColorDistance(entry, least)) least = base;
        for (int asked = 0; asked < 2; ++asked)
            EXPECT_EQ(nearestBaseColor(entry), least) << "index " << index << " asked " << asked;
    }
}

} // namespace
