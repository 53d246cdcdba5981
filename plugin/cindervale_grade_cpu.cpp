#include "plugin/cindervale_grade_cpu.h"

#include <algorithm>
#include <cmath>

namespace plugin {
namespace {

using Vec3 = std::array<float, 3>;

constexpr float kEmptyAlpha = 1e-4f;  // at or below this a pixel has no colour
constexpr Vec3 kCoolTone = {0.0f, 0.32f, 0.38f};
constexpr Vec3 kWarmTone = {1.0f, 0.62f, 0.3f};
constexpr float kToneBand = 0.35f;  // half width of the cool-to-warm crossover in luma

float Luma(const Vec3& c) { return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f; }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
float Smoothstep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.f - 2.f * t);
}

}  // namespace

std::array<float, 4> GradePixelCpu(const std::array<float, 4>& pm, const GradeControls& g) {
    // SETUP: straight colour and luma of the input.
    const float a = pm[3];
    Vec3 s = {0.f, 0.f, 0.f};
    if (a > kEmptyAlpha)
        for (size_t i = 0; i < 3; ++i) s[i] = pm[i] / a;
    const float L = Luma(s);

    // The grade's main.
    const float toneWeight = Smoothstep(g.balance - kToneBand, g.balance + kToneBand, L);
    Vec3 col;
    for (size_t i = 0; i < 3; ++i) {
        const float tone = Mix(kCoolTone[i], kWarmTone[i], toneWeight);
        col[i] = Clamp01(Mix(s[i], s[i] * 0.5f + tone * L * 1.1f + tone * 0.12f, g.amount * 0.6f));
        col[i] = Mix(col[i], col[i] * col[i] * (3.f - 2.f * col[i]), g.contrast);
    }
    const float grey = Luma(col);
    for (size_t i = 0; i < 3; ++i) col[i] = Mix(grey, col[i], g.saturation);

    // finish: clamp (the relief would sit between the two clamps), dry/wet mix with the
    // input's straight colour, keep the input's coverage, then safePM.
    std::array<float, 4> out{};
    const float aa = Mix(a, Clamp01(a), g.mix);
    for (size_t i = 0; i < 3; ++i) out[i] = Mix(s[i], Clamp01(col[i]), g.mix) * aa;
    out[3] = aa;
    for (float& v : out)
        if (!std::isfinite(v)) return {0.f, 0.f, 0.f, 0.f};
    for (float& v : out) v = Clamp01(v);
    for (size_t i = 0; i < 3; ++i) out[i] = std::min(out[i], out[3]);
    return out;
}

}  // namespace plugin
