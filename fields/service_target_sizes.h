// Sizes of the optional service targets: the past frames and the state memory follow the
// host viewport, the pre pass follows the render size.
#pragma once

namespace fields {

struct TargetSize {
    int width = 0;
    int height = 0;
    bool operator==(const TargetSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const TargetSize& o) const { return !(*this == o); }
};

// Past frames and state memory never hold more than 1920 × 1080 pixels.
constexpr double kServicePixelCap = 2073600.0;
// Smallest side of a service target.
constexpr int kMinServiceSide = 8;
// The pre pass is reduced only for render heights above this, and then to no fewer lines.
constexpr int kPreMinLines = 720;
// The smallest pixel budget a pre pass may be given.
constexpr double kMinPreBudget = 4096.0;

// max(8, round(W × factor)) × max(8, round(H × factor)) (single-precision products, halves
// away from zero); above 1920 × 1080 pixels both sides shrink by the square root of the
// excess, cut to integers and kept at least 8.
TargetSize CappedServiceSize(int viewportWidth, int viewportHeight, float factor);

// The pre target for a render size: reduced by preScale only above 720 render lines and
// then to no fewer than 720, never enlarged below that, then held within
// max(4096, pixelBudget). A fixed width above 0 gives (fixedWidth, fixedHeight) instead.
TargetSize PreTargetSize(int renderWidth, int renderHeight, float preScale, double pixelBudget, int fixedWidth,
                         int fixedHeight);

}  // namespace fields
