// Which way the plugin's look goes, seen through the whole plugin: the studio drop
// shadow falls below right of the figure, the volume relief is lit from the upper left,
// and the inertia makes the picture lag behind a body that starts moving and swing past
// it after it stops. Each fixture is mirror-symmetric, so a mirrored look fails as
// clearly as a missing one.
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

class LookDirection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

// A 3:1 frame keeps the 480-texel fields short while the figure stays many pixels wide.
constexpr int kDiscW = 192, kDiscH = 64;
constexpr float kDiscCx = 96.f, kDiscCy = 32.f, kDiscRadius = 14.f;  // pixels; the centre is on a pixel corner

struct Picture {
    int width, height;
    std::vector<float> rgba;  // bottom row first
    const float* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// An opaque grey disc with a one-pixel soft edge on a transparent background, premultiplied.
std::vector<float> GreyDisc() {
    std::vector<float> p(size_t(kDiscW) * kDiscH * 4, 0.f);
    for (int y = 0; y < kDiscH; ++y)
        for (int x = 0; x < kDiscW; ++x) {
            const float d = std::hypot(x + 0.5f - kDiscCx, y + 0.5f - kDiscCy);
            const float a = std::clamp(kDiscRadius + 0.5f - d, 0.f, 1.f);
            float* px = &p[(size_t(y) * kDiscW + x) * 4];
            px[0] = px[1] = px[2] = 0.6f * a;
            px[3] = a;
        }
    return p;
}

// The plugin's output for the still disc with the given parameters (a few frames, so the
// fields have settled).
Picture RenderStillDisc(const PluginLibrary& plugin, float volume3D, float studio3D) {
    HostTarget target(kDiscW, kDiscH);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(kDiscW, kDiscH);
    EXPECT_NE(inst, nullptr);
    if (!inst) return {kDiscW, kDiscH, {}};
    plugin.SetParamByName(inst, "Render_Scale", 1.f);
    plugin.SetParamByName(inst, "Scope", 1.f);  // the keyed figure, not the whole frame
    plugin.SetParamByName(inst, "Volume_3D", volume3D);
    plugin.SetParamByName(inst, "Studio_3D", studio3D);
    const HostTexture input(kDiscW, kDiscH, GreyDisc());
    for (int frame = 0; frame < 3; ++frame) {
        plugin.SetTime(inst, frame / 30.0);
        EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    }
    Picture out{kDiscW, kDiscH, target.Read()};
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    return out;
}

// Sums `value` over pixel pairs mirrored through the disc centre, for the pixels whose
// offset from the centre (dx, dy; y up) passes `where`: {sum over those, sum over their mirrors}.
template <typename Where, typename Value>
std::pair<float, float> MirroredSums(const Picture& p, Where where, Value value) {
    float here = 0.f, mirror = 0.f;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float dx = x + 0.5f - kDiscCx, dy = y + 0.5f - kDiscCy;
            if (!where(dx, dy)) continue;
            here += value(p.At(x, y));
            mirror += value(p.At(2 * int(kDiscCx) - 1 - x, 2 * int(kDiscCy) - 1 - y));
        }
    return {here, mirror};
}

TEST_F(LookDirection, StudioDropShadowFallsBelowRightOfTheFigure) {
    const Picture out = RenderStillDisc(plugin, 0.f, 1.f);
    ASSERT_EQ(out.rgba.size(), size_t(kDiscW) * kDiscH * 4);
    auto alpha = [](const float* px) { return px[3]; };
    // Outside the figure, down and to the right (the background is transparent, so the
    // alpha there is the shadow plus the edge tube, which lies on every side alike).
    const auto belowRight = MirroredSums(
        out, [](float dx, float dy) { return dx > 0.f && dy < 0.f && std::hypot(dx, dy) > kDiscRadius + 1.f; }, alpha);
    EXPECT_GT(belowRight.first, belowRight.second + 20.f)
        << "shadow below right " << belowRight.first << ", above left " << belowRight.second;
    // The same along the line the shadow is cast: a point just outside the figure below
    // right is darker (more opaque) than its mirror above left.
    const int sx = int(kDiscCx + 14.f), sy = int(kDiscCy - 9.f);
    const float near = out.At(sx, sy)[3], mirrored = out.At(2 * int(kDiscCx) - 1 - sx, 2 * int(kDiscCy) - 1 - sy)[3];
    EXPECT_GT(near, mirrored + 0.1f) << "alpha below right " << near << ", above left " << mirrored;
}

TEST_F(LookDirection, VolumeReliefIsLitFromTheUpperLeft) {
    const Picture out = RenderStillDisc(plugin, 1.f, 0.f);
    ASSERT_EQ(out.rgba.size(), size_t(kDiscW) * kDiscH * 4);
    auto luma = [](const float* px) { return 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2]; };
    auto inside = [](float dx, float dy) { return std::hypot(dx, dy) < kDiscRadius - 0.5f; };
    const auto left = MirroredSums(out, [&](float dx, float dy) { return dx < 0.f && inside(dx, dy); }, luma);
    const auto upper = MirroredSums(out, [&](float dx, float dy) { return dy > 0.f && inside(dx, dy); }, luma);
    const auto upperLeft = MirroredSums(out, [&](float dx, float dy) { return dx < 0.f && dy > 0.f && inside(dx, dy); }, luma);
    EXPECT_GT(left.first, left.second * 1.1f) << "left half " << left.first << ", right half " << left.second;
    EXPECT_GT(upper.first, upper.second * 1.1f) << "upper half " << upper.first << ", lower half " << upper.second;
    EXPECT_GT(upperLeft.first, upperLeft.second * 1.2f)
        << "upper-left quarter " << upperLeft.first << ", lower-right quarter " << upperLeft.second;
}

// A bright square on a dark opaque picture, moving along x and then stopping; the square
// sits at the mirror position when `direction` is −1.
constexpr int kMoveW = 64, kMoveH = 16, kSquare = 6;
constexpr int kStartFrame = 3, kStopFrame = 14, kFrames = 21;

int SquareLeft(int frame, int direction) {
    const int steps = std::clamp(frame - kStartFrame + 1, 0, kStopFrame - kStartFrame);
    const int left = 2 + 4 * steps;
    return direction > 0 ? left : kMoveW - kSquare - left;
}

std::vector<float> SquarePicture(int left) {
    auto p = testsupport::SolidPixels(kMoveW, kMoveH, 0.2f, 0.2f, 0.2f, 1.f);
    for (int y = 5; y < 5 + kSquare; ++y)
        for (int x = left; x < left + kSquare; ++x)
            for (int c = 0; c < 3; ++c) p[(size_t(y) * kMoveW + x) * 4 + size_t(c)] = 1.f;
    return p;
}

// Horizontal shift, in pixels, of the bright square in the output against where it is in
// the input, frame by frame: the centroid of the red channel above the background's.
std::vector<float> SquareShifts(const PluginLibrary& plugin, int direction) {
    HostTarget target(kMoveW, kMoveH);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(kMoveW, kMoveH);
    EXPECT_NE(inst, nullptr);
    std::vector<float> shifts;
    if (!inst) return shifts;
    plugin.SetParamByName(inst, "Render_Scale", 1.f);
    plugin.SetParamByName(inst, "Inertia", 2.f);
    float background = 0.f;
    for (int frame = 0; frame < kFrames; ++frame) {
        const int left = SquareLeft(frame, direction);
        const HostTexture input(kMoveW, kMoveH, SquarePicture(left));
        plugin.SetTime(inst, frame / 30.0);
        EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        const auto out = target.Read();
        if (frame == 0) background = out[(size_t(kMoveH - 1) * kMoveW + 32) * 4];  // a corner far from the square
        float sum = 0.f, moment = 0.f;
        for (int y = 0; y < kMoveH; ++y)
            for (int x = 0; x < kMoveW; ++x) {
                const float w = std::max(0.f, out[(size_t(y) * kMoveW + x) * 4] - background - 0.02f);
                sum += w;
                moment += w * (x + 0.5f);
            }
        shifts.push_back(sum > 0.f ? moment / sum - (left + kSquare * 0.5f) : 0.f);
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    return shifts;
}

TEST_F(LookDirection, InertiaLagsBehindAStartingBodyAndSwingsPastAStoppingOne) {
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction > 0 ? "moving right" : "moving left");
        const std::vector<float> shifts = SquareShifts(plugin, direction);
        ASSERT_EQ(shifts.size(), size_t(kFrames));
        std::string trace;
        for (float s : shifts) trace += std::to_string(s * float(direction)).substr(0, 6) + " ";
        // Along the motion: negative is behind the body, positive ahead of it. While it
        // starts the picture lags; right after the stop it still lags, then swings past.
        auto lowest = [&](int from, int to) {
            float v = 1e9f;
            for (int f = from; f < to; ++f) v = std::min(v, shifts[size_t(f)] * float(direction));
            return v;
        };
        auto highest = [&](int from, int to) {
            float v = -1e9f;
            for (int f = from; f < to; ++f) v = std::max(v, shifts[size_t(f)] * float(direction));
            return v;
        };
        SCOPED_TRACE("shifts along the motion, frame by frame: " + trace);
        EXPECT_LT(lowest(kStartFrame, kStartFrame + 3), -0.5f) << "the picture must lag behind the starting body";
        EXPECT_LT(highest(kStartFrame, kStartFrame + 3), 0.05f) << "the picture must not run ahead of the starting body";
        EXPECT_LT(highest(kStopFrame, kStopFrame + 2), -0.5f) << "the picture still lags as the body stops";
        EXPECT_GT(highest(kStopFrame + 2, kFrames), 0.5f) << "the picture must swing past the stopped body";
    }
}

}  // namespace
