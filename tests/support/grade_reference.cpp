/*
 * Works out the grade for one pixel: the colour is unpremultiplied, pushed towards a cool or warm
 * tone, given contrast and saturation, blended with the input and premultiplied again.
 */
#include "tests/support/grade_reference.h"

#include <algorithm>
#include <cmath>

namespace testsupport {
namespace {

float Luma(float r, float g, float b) { return r * 0.299f + g * 0.587f + b * 0.114f; }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
float Smoothstep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.f - 2.f * t);
}

}  // namespace

std::array<float, 4> GradeReference(const std::array<float, 4>& pm, const GradeSettings& s, float toneWeight) {
    const float a = pm[3];
    float straight[3] = {0, 0, 0};
    // Near-zero alpha leaves the straight colour black instead of dividing by almost nothing.
    if (a > 1e-4f)
        for (int i = 0; i < 3; ++i) straight[i] = pm[size_t(i)] / a;
    const float L = Luma(straight[0], straight[1], straight[2]);
    const float cool[3] = {0.0f, 0.32f, 0.38f};
    const float warm[3] = {1.0f, 0.62f, 0.3f};
    // With balance 0.5 the ramp runs from luma 0.15 to 0.85, so luma 0.5 gives an even mix of the
    // two tones.
    const float t = toneWeight >= 0.f ? toneWeight : Smoothstep(s.balance - 0.35f, s.balance + 0.35f, L);
    float col[3];
    for (int i = 0; i < 3; ++i) {
        const float tone = Mix(cool[i], warm[i], t);
        const float pushed = straight[i] * 0.5f + tone * L * 1.1f + tone * 0.12f;
        col[i] = Clamp01(Mix(straight[i], pushed, s.amount * 0.6f));
        // The contrast curve keeps 0, 0.5 and 1 in place and lowers 0.25 to about 0.156.
        col[i] = Mix(col[i], col[i] * col[i] * (3.f - 2.f * col[i]), s.contrast);
    }
    const float grey = Luma(col[0], col[1], col[2]);
    std::array<float, 4> out{};
    const float aa = Mix(a, Clamp01(a), s.mix);
    for (int i = 0; i < 3; ++i) {
        const float graded = Clamp01(Mix(grey, col[i], s.saturation));
        const float c = Mix(straight[i], graded, s.mix);
        out[size_t(i)] = Clamp01(c * aa);
    }
    out[3] = Clamp01(aa);
    // A straight colour above 1 can survive a partial mix, so colour is capped at alpha to stay
    // validly premultiplied.
    for (int i = 0; i < 3; ++i) out[size_t(i)] = std::min(out[size_t(i)], out[3]);
    return out;
}

}  // namespace testsupport
