// Sizes the frame works at: the analysis-field height, the render scale of the main pass
// and the render size that follows from it.
#pragma once

namespace framework {

// Fields are always this many texels wide.
constexpr int kFieldWidth = 480;
// Smallest render and field side, in pixels.
constexpr int kMinRenderSide = 16;
// Tallest field: that of a 1:2 portrait. Taller outputs (LED columns) share it, so the
// fields never cost more than a 1:2 portrait's, whatever shape the host makes.
constexpr int kMaxFieldHeight = 2 * kFieldWidth;
// Main-pass pixel budget of the automatic scale: 3840 × 2160.
constexpr double kAutoScalePixelBudget = 8294400.0;
// The automatic scale does not reduce by less than 8 %.
constexpr double kAutoScaleThreshold = 0.92;
// Outputs above this many render pixels low-pass the inertia displacement once per frame.
constexpr double kBigOutputPixels = 4000000.0;

// Nearest integer, halves away from zero; values beyond int saturate, NaN gives 0.
int RoundHalfAway(double value);

// Field height for the FFGL viewport: max(1, H) × 480 / max(1, W), rounded, within 16 … 960.
int FieldHeight(int viewportWidth, int viewportHeight);

// The render scale for the "Render_Scale" option value (nullptr when the effect has no
// such parameter): "Full" 1.0, "75%" 0.75, "50%" 0.5, anything else automatic.
float ChooseRenderScale(const float* renderScaleOption, int hostWidth, int hostHeight);

struct RenderSize {
    int width;
    int height;
};

// max(16, round(W × scale)) × max(16, round(H × scale)), products in single precision.
RenderSize ScaledRenderSize(int hostWidth, int hostHeight, float scale);

}  // namespace framework
