#include "fields/service_target_sizes.h"

#include <algorithm>
#include <cmath>

namespace fields {

namespace {

int AtLeastMinSide(double value) { return std::max(kMinServiceSide, int(std::round(value))); }

// Shrinks both sides by the same factor until they fit the budget; sides are cut (not
// rounded) so the product cannot end up above it, then kept at the minimum side.
TargetSize WithinBudget(TargetSize size, double budget) {
    const double pixels = double(size.width) * double(size.height);
    if (pixels <= budget) return size;
    const double k = std::sqrt(budget / pixels);
    size.width = std::max(kMinServiceSide, int(double(size.width) * k));
    size.height = std::max(kMinServiceSide, int(double(size.height) * k));
    return size;
}

}  // namespace

TargetSize CappedServiceSize(int viewportWidth, int viewportHeight, float factor) {
    const float w = float(viewportWidth) * factor;
    const float h = float(viewportHeight) * factor;
    return WithinBudget({AtLeastMinSide(w), AtLeastMinSide(h)}, kServicePixelCap);
}

TargetSize PreTargetSize(int renderWidth, int renderHeight, float preScale, double pixelBudget, int fixedWidth,
                         int fixedHeight) {
    if (fixedWidth > 0) return {fixedWidth, fixedHeight};
    const float lines = float(renderHeight);
    float f = preScale;
    float h = lines * f;
    if (renderHeight > kPreMinLines) {
        if (h < float(kPreMinLines)) {
            f = float(kPreMinLines) / lines;
            h = float(kPreMinLines);
        }
    } else if (f < 1.f) {
        f = 1.f;
        h = lines;
    }
    const TargetSize size{AtLeastMinSide(f * float(renderWidth)), AtLeastMinSide(h)};
    return WithinBudget(size, std::max(kMinPreBudget, pixelBudget));
}

}  // namespace fields
