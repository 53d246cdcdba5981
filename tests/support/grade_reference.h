// A CPU reference of the Cindervale grade (no relief, no spatial features), for checking
// what the plugin draws.
#pragma once

#include <array>

namespace testsupport {

struct GradeSettings {
    float amount = 0.8f;
    float contrast = 0.35f;
    float saturation = 1.15f;
    float balance = 0.5f;
    float mix = 1.0f;
};

// Premultiplied RGBA in, premultiplied RGBA out. A toneWeight of 0 or more forces the
// cool-to-warm weight instead of deriving it from Balance and the pixel's luma.
std::array<float, 4> GradeReference(const std::array<float, 4>& premultiplied, const GradeSettings& s = {},
                                    float toneWeight = -1.f);

}  // namespace testsupport
