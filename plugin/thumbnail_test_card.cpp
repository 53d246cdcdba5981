/*
 * Chooses a band by the height of the pixel's centre and a colour by its horizontal position;
 * nothing is stored, so pixels can be computed in any order.
 */
#include "plugin/thumbnail_test_card.h"

#include <algorithm>
#include <cmath>

namespace plugin {
namespace {

constexpr float kBarsEnd = 0.58f;  // share of the height, from the top
constexpr float kSweepEnd = 0.75f;
constexpr float kBarLevel = 0.75f;
constexpr float kSweepSaturation = 0.6f;
constexpr float kSweepValue = 0.85f;

// White, yellow, cyan, green, magenta, red, blue at 75 %.
constexpr std::array<std::array<float, 3>, 7> kBars = {{
    {1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1},
}};

// Hue 0 gives k = 3, 1, 1, hence pure red; saturation 0.6 and value 0.85 turn that into 0.85,
// 0.34, 0.34.
std::array<float, 3> Hue(float h, float saturation, float value) {
    std::array<float, 3> c;
    const float offsets[3] = {0.f, 2.f / 3.f, 1.f / 3.f};
    for (int i = 0; i < 3; ++i) {
        const float k = std::fabs((h + offsets[i] - std::floor(h + offsets[i])) * 6.f - 3.f);
        c[size_t(i)] = value * (1.f - saturation + saturation * std::clamp(k - 1.f, 0.f, 1.f));
    }
    return c;
}

}  // namespace

std::array<float, 4> TestCardPixel(int x, int y, int width, int height) {
    const float u = (float(x) + 0.5f) / float(std::max(width, 1));
    const float v = (float(y) + 0.5f) / float(std::max(height, 1));
    std::array<float, 3> c;
    if (v < kBarsEnd) {
        // The min holds the index at 6 should rounding lift the product to 7. Column 80 of 160
        // gives 3.52, the green bar.
        const size_t bar = std::min(kBars.size() - 1, size_t(u * float(kBars.size())));
        for (size_t i = 0; i < 3; ++i) c[i] = kBars[bar][i] * kBarLevel;
    } else if (v < kSweepEnd) {
        c = Hue(u, kSweepSaturation, kSweepValue);
    } else {
        c = {u, u, u};
    }
    return {c[0], c[1], c[2], 1.f};
}

}  // namespace plugin
