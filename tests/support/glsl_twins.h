// CPU twins of the GLSL built-ins that tests evaluate shader formulas with, and the
// rounding an RGBA8 texture applies to what it stores.
#pragma once

#include <algorithm>
#include <cmath>

namespace testsupport {

inline float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline float Fract(float v) { return v - std::floor(v); }

// GLSL mod: x − y · floor(x / y), the sign of y.
inline float Mod(float x, float y) { return x - y * std::floor(x / y); }

// A value in 0 … 1 as an RGBA8 texture holds it.
inline float StoredAsByte(float v) { return std::round(std::clamp(v, 0.f, 1.f) * 255.f) / 255.f; }

}  // namespace testsupport
