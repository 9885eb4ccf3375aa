// Prints the table of term/base_color.cpp: for each of the 256 palette entries, the base colour
// 0..15 nearest to it by HSLuv distance, the lowest index among equal distances. Built and run
// by tools/base-color-table.sh. Before it prints, it checks its own sums against reference
// values (palette entries, HSLuv coordinates, the distances of the report's colours) and exits
// with status 1, printing nothing on standard output, when one is off.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

constexpr std::array<Rgb, 16> baseColors{{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0xc0, 0xc0, 0xc0},
    {0x80, 0x80, 0x80},
    {0xff, 0x00, 0x00},
    {0x00, 0xff, 0x00},
    {0xff, 0xff, 0x00},
    {0x00, 0x00, 0xff},
    {0xff, 0x00, 0xff},
    {0x00, 0xff, 0xff},
    {0xff, 0xff, 0xff},
}};

constexpr std::array<int, 6> cubeLevels{0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};

// An entry of the 256-colour palette: 16 base colours, the 6x6x6 cube, 24 greys.
Rgb paletteColor(int index) {
    if (index < 16) return baseColors[static_cast<std::size_t>(index)];
    if (index < 232) {
        const int cube = index - 16;
        return Rgb{cubeLevels[static_cast<std::size_t>(cube / 36)],
                   cubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
                   cubeLevels[static_cast<std::size_t>(cube % 6)]};
    }
    const int grey = 8 + 10 * (index - 232);
    return Rgb{grey, grey, grey};
}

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

double toLinear(int component) {
    const double v = component / 255.0;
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
    if (denominator == 0) return {};
    return Chromaticity{4 * c.x / denominator, 9 * c.y / denominator};
}

// The largest chroma (0..100 scale) inside the sRGB gamut at a lightness (0..100) and a hue
// (degrees): the nearest of the six lines that bound the gamut, along the hue's ray.
double maxChroma(double lightness100, double hueDegrees) {
    const double l = lightness100;
    const double sub1 = std::pow(l + 16, 3) / 1560896;
    const double sub2 = sub1 > epsilon ? sub1 : l / kappa;
    const double hue = hueDegrees * std::numbers::pi / 180;
    double best = std::numeric_limits<double>::max();
    for (const auto& [m1, m2, m3] : xyzToRgb) {
        for (const int t : {0, 1}) {
            const double top1 = (284517 * m1 - 94839 * m3) * sub2;
            const double top2 =
                (838422 * m3 + 769860 * m2 + 731718 * m1) * l * sub2 - 769860 * t * l;
            const double bottom = (632260 * m3 - 126452 * m2) * sub2 + 126452 * t;
            const double slope = top1 / bottom;
            const double intercept = top2 / bottom;
            const double length = intercept / (std::sin(hue) - slope * std::cos(hue));
            if (length >= 0) best = std::min(best, length);
        }
    }
    return best;
}

// HSLuv coordinates: hue in degrees (0 <= h < 360), saturation and lightness in 0..1.
struct Hsluv {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

Hsluv toHsluv(Rgb color) {
    const Xyz c = toXyz(color);
    const double y = c.y / whitePoint.y;
    const double lightness = y <= epsilon ? y * kappa / 100 : 1.16 * std::cbrt(y) - 0.16;
    const Chromaticity uv = chromaticity(c);
    const Chromaticity white = chromaticity(whitePoint);
    const double u = 13 * lightness * (uv.u - white.u);
    const double v = 13 * lightness * (uv.v - white.v);

    const double chroma = std::sqrt(u * u + v * v);
    double hue = std::fmod(std::atan2(v, u) * 180 / std::numbers::pi + 360, 360);
    // Near the grey axis the angle is noise.
    if (std::abs(v - u) <= 1e-4 || std::abs(u) <= 1e-4) hue = 0;

    const double l100 = 100 * lightness;
    double saturation = 0;
    if (l100 <= 99.9999999 && l100 >= 1e-8) saturation = 100 * chroma / maxChroma(l100, hue) * 100;
    return Hsluv{hue, std::clamp(saturation / 100, 0.0, 1.0), std::clamp(l100 / 100, 0.0, 1.0)};
}

// Euclidean distance with the hue scaled down by 100 to weigh like saturation and lightness.
double baseColorDistance(int paletteIndex, int baseIndex) {
    const Hsluv a = toHsluv(paletteColor(paletteIndex));
    const Hsluv b = toHsluv(paletteColor(baseIndex));
    const double dh = (a.hue - b.hue) / 100;
    const double ds = a.saturation - b.saturation;
    const double dl = a.lightness - b.lightness;
    return std::sqrt(dh * dh + ds * ds + dl * dl);
}

// The base colours in order from the largest finite distance down: only a strictly smaller
// distance takes the place, so the lowest index wins among equals.
int nearestBaseColor(int paletteIndex) {
    int nearest = 0;
    double least = std::numeric_limits<double>::max();
    for (int base = 0; base < 16; ++base) {
        const double distance = baseColorDistance(paletteIndex, base);
        if (distance < least) {
            least = distance;
            nearest = base;
        }
    }
    return nearest;
}

int failures = 0;

void expect(bool holds, const char* what, int index) {
    if (holds) return;
    std::fprintf(stderr, "base-color-table: %s is off for entry %d\n", what, index);
    ++failures;
}

void checkPalette() {
    const struct {
        int index;
        Rgb color;
    } cases[] = {
        {0, {0x00, 0x00, 0x00}},   {7, {0xc0, 0xc0, 0xc0}},   {8, {0x80, 0x80, 0x80}},
        {12, {0x00, 0x00, 0xff}},  {15, {0xff, 0xff, 0xff}},  {16, {0x00, 0x00, 0x00}},
        {33, {0x00, 0x87, 0xff}},  {42, {0x00, 0xd7, 0x87}},  {63, {0x5f, 0x5f, 0xff}},
        {196, {0xff, 0x00, 0x00}}, {203, {0xff, 0x5f, 0x5f}}, {231, {0xff, 0xff, 0xff}},
        {232, {0x08, 0x08, 0x08}}, {244, {0x80, 0x80, 0x80}}, {255, {0xee, 0xee, 0xee}},
    };
    for (const auto& c : cases) {
        const Rgb got = paletteColor(c.index);
        expect(got.red == c.color.red && got.green == c.color.green && got.blue == c.color.blue,
               "the palette colour", c.index);
    }
}

void checkHsluv() {
    // Colours on a face of the RGB cube sit on the gamut boundary: full saturation.
    const struct {
        int index;
        Hsluv expected;
    } cases[] = {
        {9, {12.177050630061776, 1.0, 0.5323711559542933}},
        {1, {12.177050630061776, 1.0, 0.2553332431}},
        {12, {265.8743202181779, 1.0, 0.3230087290398002}},
        {15, {0.0, 0.0, 1.0}},
        {0, {0.0, 0.0, 0.0}},
        {8, {0.0, 0.0, 0.5358501345}},
    };
    for (const auto& c : cases) {
        const Hsluv got = toHsluv(paletteColor(c.index));
        expect(std::abs(got.hue - c.expected.hue) <= 1e-9 &&
                   std::abs(got.saturation - c.expected.saturation) <= 1e-9 &&
                   std::abs(got.lightness - c.expected.lightness) <= 1e-9,
               "the HSLuv coordinates", c.index);
    }
}

// The report's five colours: the nearest and the next nearest base colour with their
// distances, and every other base colour farther than the next.
void checkReportColours() {
    const struct {
        int index;
        int nearest;
        double nearestDistance;
        int next;
        double nextDistance;
    } cases[] = {
        {63, 12, 0.170, 4, 0.363}, {203, 9, 0.087, 1, 0.364}, {42, 10, 0.202, 2, 0.343},
        {196, 9, 0.000, 1, 0.277}, {33, 12, 0.271, 4, 0.453},
    };
    for (const auto& c : cases) {
        expect(nearestBaseColor(c.index) == c.nearest, "the nearest base colour", c.index);
        expect(std::abs(baseColorDistance(c.index, c.nearest) - c.nearestDistance) <= 0.0005,
               "the nearest distance", c.index);
        expect(std::abs(baseColorDistance(c.index, c.next) - c.nextDistance) <= 0.0005,
               "the next distance", c.index);
        for (int base = 0; base < 16; ++base) {
            if (base == c.nearest || base == c.next) continue;
            expect(baseColorDistance(c.index, base) > baseColorDistance(c.index, c.next),
                   "the next nearest base colour", c.index);
        }
    }
    // Entries of the same colour as a base colour, and the base colours themselves.
    const std::array<std::array<int, 2>, 9> exact{{{16, 0},
                                                   {196, 9},
                                                   {46, 10},
                                                   {226, 11},
                                                   {21, 12},
                                                   {201, 13},
                                                   {51, 14},
                                                   {231, 15},
                                                   {244, 8}}};
    for (const auto& [index, base] : exact)
        expect(nearestBaseColor(index) == base, "an exact match", index);
    for (int base = 0; base < 16; ++base)
        expect(nearestBaseColor(base) == base, "a base colour's own", base);
}

} // namespace

int main() {
    checkPalette();
    checkHsluv();
    checkReportColours();
    if (failures > 0) return 1;
    // Sixteen entries a row, as the table stands in the source.
    for (int row = 0; row < 16; ++row) {
        std::printf("  ");
        for (int column = 0; column < 16; ++column)
            std::printf("%3d,", nearestBaseColor(16 * row + column));
        std::printf("\n");
    }
    return 0;
}
