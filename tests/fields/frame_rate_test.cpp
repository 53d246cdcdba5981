// Frame-rate independence, rendered: the same events sampled at 30 and at 120 frames per
// second give motion trails and mask smoothing that agree per second of host time.
#include "fields/field_frame.h"
#include "fields/frame_rate.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using fieldtest::Field;
using fieldtest::Image;

constexpr int kW = 16;
constexpr int kH = 8;
const double kProbeTimes[] = {0.1, 0.2, 0.3, 0.5};

fields::FieldFrame FrameFor(GLuint input) {
    fields::FieldFrame f;
    f.inputTexture = input;
    f.width = kW;
    f.height = kH;
    f.quad = &fieldtest::Quad();
    return f;
}

// Motion history at each probe time after a one-frame luma flash, at `fps`.
std::map<double, float> TrailAt(int fps, float decayParam) {
    fields::MotionField motion;
    EXPECT_TRUE(motion.Compile());
    EXPECT_TRUE(motion.Allocate(kW, kH));
    GLuint input = fieldtest::MakeTexture(Image(kW, kH, {0.2f, 0.2f, 0.2f, 1}));
    const float dt = 1.0f / float(fps);
    for (int i = 0; i < 3; ++i) motion.Run(FrameFor(input), 0.6f, decayParam, dt);
    fieldtest::Upload(input, Image(kW, kH, {0.9f, 0.9f, 0.9f, 1}));
    std::map<double, float> out;
    for (int n = 0; n <= int(std::lround(0.5 * fps)); ++n) {
        motion.Run(FrameFor(input), 0.6f, decayParam, dt);  // n = 0 is the flash itself
        for (double t : kProbeTimes)
            if (n == int(std::lround(t * fps))) out[t] = fieldtest::Read(motion.Texture()).At(5, 3, 0);
    }
    motion.Release();
    fieldtest::DeleteTexture(input);
    return out;
}

// Mask value at each probe time after a small step of the input alpha, at `fps`.
std::map<double, float> SmoothingAt(int fps, float edgeSmooth, float from, float to) {
    fields::MaskField mask;
    EXPECT_TRUE(mask.Compile());
    EXPECT_TRUE(mask.Allocate(kW, kH));
    GLuint input = fieldtest::MakeTexture(Image(kW, kH, {0, 0, 0, from}));
    const float dt = 1.0f / float(fps);
    const float amin = fields::MaskSmoothAmin(edgeSmooth, dt);
    for (int i = 0; i < 3; ++i) mask.Run(FrameFor(input), 0, 0.12f, amin);
    fieldtest::Upload(input, Image(kW, kH, {0, 0, 0, to}));
    std::map<double, float> out;
    // The value after host time t has had t · fps frames of the new input.
    for (int n = 1; n <= int(std::lround(0.5 * fps)); ++n) {
        mask.Run(FrameFor(input), 0, 0.12f, amin);
        for (double t : kProbeTimes)
            if (n == int(std::lround(t * fps))) out[t] = fieldtest::Read(mask.Texture()).At(5, 3, 0);
    }
    mask.Release();
    fieldtest::DeleteTexture(input);
    return out;
}

TEST(FrameRate, MotionTrailsFadeAtTheSameSpeedPerSecondAt30And120Fps) {
    testsupport::MainContext();
    for (float decayParam : {0.8f, 0.92f}) {
        SCOPED_TRACE(::testing::Message() << "Motion_Decay " << decayParam);
        const auto slow = TrailAt(30, decayParam);
        const auto fast = TrailAt(120, decayParam);
        for (double t : kProbeTimes) {
            const float expected = float(std::pow(decayParam, 60.0 * t));
            // Tolerance 0.01: the RGBA16F trail loses up to one unit in the last place
            // (2.4e-4 at 0.5) per frame, which adds up over the 60 frames at 120 fps.
            EXPECT_NEAR(slow.at(t), fast.at(t), 0.01) << "t = " << t << " s";
            EXPECT_NEAR(slow.at(t), expected, 0.01) << "30 fps, t = " << t << " s";
            EXPECT_NEAR(fast.at(t), expected, 0.01) << "120 fps, t = " << t << " s";
        }
    }
}

TEST(FrameRate, MaskSmoothingFollowsAtTheSameSpeedPerSecondAt30And120Fps) {
    testsupport::MainContext();
    // A step of 0.06 stays below the size that is taken at once, so it eases purely with
    // amin: the old value keeps (0.9 · Edge_Smooth)^(60 t) of its weight after t seconds.
    // The step fades towards 0, where RGBA16F is finest: near 0.35 a half float cannot
    // follow the small per-frame moves of 120 fps at Edge_Smooth 1 (5 % of a 0.005 gap is
    // below its last place).
    const float from = 0.06f, to = 0.0f;
    for (float edgeSmooth : {0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "Edge_Smooth " << edgeSmooth);
        const auto slow = SmoothingAt(30, edgeSmooth, from, to);
        const auto fast = SmoothingAt(120, edgeSmooth, from, to);
        for (double t : kProbeTimes) {
            const float kept = float(std::pow(0.9 * edgeSmooth, 60.0 * t));
            const float expected = to + (from - to) * kept;
            // Tolerance 0.001 (under 2 % of the step).
            EXPECT_NEAR(slow.at(t), fast.at(t), 0.001) << "t = " << t << " s";
            EXPECT_NEAR(slow.at(t), expected, 0.001) << "30 fps, t = " << t << " s";
            EXPECT_NEAR(fast.at(t), expected, 0.001) << "120 fps, t = " << t << " s";
        }
    }
}

}  // namespace
