#include "framework/render_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace framework {

int RoundHalfAway(double value) {
    // Host values reach here unclamped (option values such as 3e9, field heights of
    // extreme viewports near 1e12); converting a double outside int's range is undefined,
    // so such values saturate and NaN counts as 0.
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(rounded);
}

int FieldHeight(int viewportWidth, int viewportHeight) {
    const double w = std::max(1, viewportWidth);
    const double h = std::max(1, viewportHeight);
    return std::clamp(RoundHalfAway(h * kFieldWidth / w), kMinRenderSide, kMaxFieldHeight);
}

float ChooseRenderScale(const float* renderScaleOption, int hostWidth, int hostHeight) {
    if (renderScaleOption) {
        switch (RoundHalfAway(*renderScaleOption)) {
            case 1: return 1.0f;
            case 2: return 0.75f;
            case 3: return 0.5f;
            default: break;
        }
    }
    const double area = double(hostWidth) * double(hostHeight);
    if (area > 1.0) {
        const double q = std::sqrt(kAutoScalePixelBudget / area);
        if (q < kAutoScaleThreshold) return float(q);
    }
    return 1.0f;
}

RenderSize ScaledRenderSize(int hostWidth, int hostHeight, float scale) {
    const float w = float(hostWidth) * scale;
    const float h = float(hostHeight) * scale;
    return RenderSize{std::max(kMinRenderSide, RoundHalfAway(w)), std::max(kMinRenderSide, RoundHalfAway(h))};
}

}  // namespace framework
