// The Cindervale grade on the CPU, with the shader's own formulas, for pictures made
// without GL (the thumbnail). It covers the two-tone push, the S-curve, saturation and
// finish's dry/wet mix and coverage; the volume relief needs the analysis fields of a
// running instance and is left out, which is exact at its default of 0.
#pragma once

#include <array>

namespace plugin {

// The effect's six controls, with the defaults the effect declares.
struct GradeControls {
    float amount = 0.8f;
    float contrast = 0.35f;
    float saturation = 1.15f;
    float balance = 0.5f;
    float volume3D = 0.f;
    float mix = 1.f;
};

// Premultiplied RGBA in, premultiplied RGBA out (what the shader's safePM gives).
std::array<float, 4> GradePixelCpu(const std::array<float, 4>& premultiplied, const GradeControls& controls = {});

}  // namespace plugin
