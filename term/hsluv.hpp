#pragma once

#include "term/palette.hpp"

// HSLuv coordinates: hue in degrees (0 <= h < 360), saturation and lightness in 0..1.
struct Hsluv {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

[[nodiscard]] Hsluv toHsluv(Rgb color);

// The largest chroma (0..100 scale) inside the sRGB gamut at a lightness (0..100) and a hue
// (degrees).
[[nodiscard]] double maxChroma(double lightness100, double hueDegrees);

// Euclidean distance with the hue scaled down by 100 to weigh like saturation and lightness.
[[nodiscard]] double hsluvDistance(const Hsluv& a, const Hsluv& b);
