#include "framework/render_scale.h"

#include <algorithm>
#include <cmath>

namespace framework {

int RoundHalfAway(double value) { return int(std::round(value)); }

int FieldHeight(int viewportWidth, int viewportHeight) {
    const double w = std::max(1, viewportWidth);
    const double h = std::max(1, viewportHeight);
    return std::max(kMinRenderSide, RoundHalfAway(h * kFieldWidth / w));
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
