/*
 * Converts sRGB colours to HSLuv and measures how far apart two of them are. toHsluv goes through
 * linear light and XYZ to lightness and the u and v offsets from white, whose length and angle
 * give chroma and hue. Saturation is that chroma as a share of what maxChroma finds for the same
 * lightness and hue.
 */
#include "term/hsluv.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// CIE constants: the boundary of the linear segment of lightness and its slope.
constexpr double epsilon = 0.0088564516790356308;
constexpr double kappa = 903.2962962962963;

// XYZ to linear sRGB; its rows bound the gamut.
constexpr std::array<std::array<double, 3>, 3> xyzToRgb{{
    {3.240969941904521, -1.537383177570093, -0.498610760293},
    {-0.96924363628087, 1.87596750150772, 0.041555057407175},
    {0.055630079696993, -0.20397695888897, 1.056971514242878},
}};

struct Xyz {
    double x = 0;
    double y = 0;
    double z = 0;
};

constexpr Xyz whitePoint{0.95045592705167, 1.0, 1.089057750759878};

double toLinear(std::uint8_t component) {
    const double v = component / 255.0;
    // Undoes the sRGB transfer curve: 10/255 is about 0.039 and takes the linear branch, 11/255 is
    // about 0.043 and takes the power.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Xyz toXyz(Rgb color) {
    const double r = toLinear(color.red);
    const double g = toLinear(color.green);
    const double b = toLinear(color.blue);
    return Xyz{0.4123907992659595 * r + 0.35758433938387796 * g + 0.1804807884018343 * b,
               0.21263900587151036 * r + 0.7151686787677559 * g + 0.07219231536073371 * b,
               0.01933081871559185 * r + 0.11919477979462599 * g + 0.9505321522496606 * b};
}

struct Chromaticity {
    double u = 0;
    double v = 0;
};

Chromaticity chromaticity(const Xyz& c) {
    const double denominator = c.x + 15 * c.y + 3 * c.z;
    // Black has all three coordinates 0; without this test 0/0 would carry NaN into u and v even
    // though lightness is 0.
    if (denominator == 0) return {};
    return Chromaticity{4 * c.x / denominator, 9 * c.y / denominator};
}

} // namespace

double maxChroma(double lightness100, double hueDegrees) {
    const double l = lightness100;
    const double sub1 = std::pow(l + 16, 3) / 1560896;
    // The two branches meet at lightness 8, where (8 + 16)^3 / 1560896 is about 0.008856.
    const double sub2 = sub1 > epsilon ? sub1 : l / kappa;
    const double hue = hueDegrees * std::numbers::pi / 180;
    double best = std::numeric_limits<double>::max();
    for (const auto& [m1, m2, m3] : xyzToRgb) {
        // A channel bounds the gamut with two lines, one where it reaches 0 and one where it
        // reaches 1, so there are six in all.
        for (const int t : {0, 1}) {
            const double top1 = (284517 * m1 - 94839 * m3) * sub2;
            const double top2 =
                (838422 * m3 + 769860 * m2 + 731718 * m1) * l * sub2 - 769860 * t * l;
            const double bottom = (632260 * m3 - 126452 * m2) * sub2 + 126452 * t;
            const double slope = top1 / bottom;
            const double intercept = top2 / bottom;
            const double length = intercept / (std::sin(hue) - slope * std::cos(hue));
            // A negative length lies behind the ray's start at the grey point; the nearest of the
            // other edges is the limit.
            if (length >= 0) best = std::min(best, length);
        }
    }
    return best;
}

Hsluv toHsluv(Rgb color) {
    const Xyz c = toXyz(color);
    const double y = c.y / whitePoint.y;
    const double lightness = y <= epsilon ? y * kappa / 100 : 1.16 * std::cbrt(y) - 0.16;
    const Chromaticity uv = chromaticity(c);
    const Chromaticity white = chromaticity(whitePoint);
    const double u = 13 * lightness * (uv.u - white.u);
    const double v = 13 * lightness * (uv.v - white.v);

    const double chroma = std::sqrt(u * u + v * v);
    // atan2 gives -180 to 180; adding 360 before the remainder turns -90 into 270.
    double hue = std::fmod(std::atan2(v, u) * 180 / std::numbers::pi + 360, 360);
    // Near the grey axis the angle is noise.
    if (std::abs(v - u) <= 1e-4 || std::abs(u) <= 1e-4) hue = 0;

    const double l100 = 100 * lightness;
    double saturation = 0;
    // Near black and white the limit shrinks towards 0, so saturation stays 0 there instead of
    // dividing by it. Chroma is on a 0..1 scale here, and the first 100 brings it to maxChroma's
    // scale.
    if (l100 <= 99.9999999 && l100 >= 1e-8) saturation = 100 * chroma / maxChroma(l100, hue) * 100;
    return Hsluv{hue, std::clamp(saturation / 100, 0.0, 1.0), std::clamp(l100 / 100, 0.0, 1.0)};
}

double hsluvDistance(const Hsluv& a, const Hsluv& b) {
    const double dh = (a.hue - b.hue) / 100;
    const double ds = a.saturation - b.saturation;
    const double dl = a.lightness - b.lightness;
    return std::sqrt(dh * dh + ds * ds + dl * dl);
}
