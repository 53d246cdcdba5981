// The motion field, rendered: warm-up, trail decay per Motion_Decay, sensitivity
// thresholds, a moving square's edges, clean GL state and release.
#include "fields/field_frame.h"
#include "fields/motion_field.h"
#include "tests/fields/field_test_util.h"
#include "tests/support/glsl_twins.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::Smoothstep;

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;

// Equal channels make the luma v itself, and alpha 1 makes premultiplied and straight colour the
// same, so a test can state a luma change directly.
Rgba Grey(float v) { return {v, v, v, 1.0f}; }


class MotionFieldTest : public ::testing::Test {
protected:
    static constexpr int kW = 24;
    static constexpr int kH = 16;

    void SetUp() override {
        testsupport::MainContext();
        ASSERT_TRUE(motion.Compile());
    }
    // Also runs after a failed ASSERT. DeleteTexture skips the name 0, so a test that has already
    // deleted its input can still end here.
    void TearDown() override {
        motion.Release();
        fieldtest::DeleteTexture(input);
    }
    // Uploads the picture, runs one motion frame and reads back the result: r is the trail, g the
    // raw motion, b the luma reference, a is 1. The texture is created at the size of the first
    // picture and later ones only overwrite its texels, so a test must keep to one picture size.
    Field RunImage(const Image& image, float sens, float decayParam, float dt = 1.0f / 60.0f) {
        if (!input) input = fieldtest::MakeTexture(image);
        fieldtest::Upload(input, image);
        fields::FieldFrame frame;
        frame.inputTexture = input;
        frame.width = image.width;
        frame.height = image.height;
        frame.quad = &fieldtest::Quad();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(motion.Run(frame, sens, decayParam, dt));
        return fieldtest::Read(motion.Texture());
    }

    fields::MotionField motion;
    GLuint input = 0;
};

struct DecayCase {
    const char* name;
    float decayParam;
    float frameDt;
    // Equals the clamped decay raised to 60 · frameDt: 0.92 at 1/30 s gives 0.92² = 0.8464.
    float perFrame;  // expected trail factor per frame
};

TEST_F(MotionFieldTest, StillPictureHasNoRawMotionAndTheTrailDecaysPerFrame) {
    const DecayCase cases[] = {
        {"Motion_Decay 0 leaves no trail", 0.0f, 1.0f / 60.0f, 0.0f},
        {"Motion_Decay 0.5", 0.5f, 1.0f / 60.0f, 0.5f},
        {"Motion_Decay 0.92", 0.92f, 1.0f / 60.0f, 0.92f},
        {"Motion_Decay 0.92 at 30 fps fades twice per frame", 0.92f, 1.0f / 30.0f, 0.92f * 0.92f},
        {"Motion_Decay above 0.999 acts as 0.999", 1.5f, 1.0f / 60.0f, 0.999f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Allocating again restarts the warm-up, so the bright last frame of one case does not
        // count as motion in the next.
        ASSERT_TRUE(motion.Allocate(kW, kH));
        // Warm-up: grey against the cleared (black) reference would be motion everywhere.
        for (int i = 0; i < 2; ++i) {
            Field f = RunImage(Image(kW, kH, Grey(0.5f)), 0.6f, c.decayParam, c.frameDt);
            ASSERT_EQ(f.MaxAbs(0), 0.0f) << "warm-up frame " << i;
            ASSERT_EQ(f.MaxAbs(1), 0.0f) << "warm-up frame " << i;
            ASSERT_NEAR(f.At(4, 4, 2), 0.5f, 1e-3) << "luma reference";
            ASSERT_EQ(f.At(4, 4, 3), 1.0f);
        }
        // A luma step of 0.5 is far above the upper threshold at sensitivity 0.6 (about 0.178), so
        // raw motion and trail both saturate at 1 and the decay starts from a known value.
        Field flash = RunImage(Image(kW, kH, Grey(1.0f)), 0.6f, c.decayParam, c.frameDt);
        ASSERT_NEAR(flash.At(7, 9, 1), 1.0f, 1e-3);
        ASSERT_NEAR(flash.At(7, 9, 0), 1.0f, 1e-3);
        float expected = 1.0f;
        for (int k = 1; k <= 5; ++k) {
            Field f = RunImage(Image(kW, kH, Grey(1.0f)), 0.6f, c.decayParam, c.frameDt);
            expected *= c.perFrame;
            EXPECT_EQ(f.MaxAbs(1), 0.0f) << "still frame " << k << " has raw motion";
            // The RGBA16F trail may lose about half a unit in the last place (5e-4 near 1)
            // per frame.
            EXPECT_NEAR(f.At(7, 9, 0), expected, 3e-3) << "trail after " << k << " still frames";
            EXPECT_NEAR(f.At(0, 0, 0), expected, 3e-3) << "corner, after " << k;
        }
    }
}

struct SensCase {
    float sens;
    float change;  // luma change between two frames
};

TEST_F(MotionFieldTest, RawMotionFollowsTheSensitivityThresholds) {
    const SensCase cases[] = {
        {0.0f, 0.13f}, {0.0f, 0.25f}, {0.0f, 0.38f}, {1.0f, 0.011f}, {1.0f, 0.03f},
        {1.0f, 0.06f}, {0.6f, 0.05f}, {0.6f, 0.1f},  {0.6f, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sens " << c.sens << " change " << c.change);
        ASSERT_TRUE(motion.Allocate(kW, kH));
        // Two warm-up frames and one still frame settle the luma reference at 0.25 before the
        // step.
        for (int i = 0; i < 3; ++i) RunImage(Image(kW, kH, Grey(0.25f)), c.sens, 0.0f);
        Field f = RunImage(Image(kW, kH, Grey(0.25f + c.change)), c.sens, 0.0f);
        // Sensitivity 0 gives thr 0.14 and full motion from 0.37; sensitivity 1 gives 0.012 and
        // 0.05. A change of 0.25 at sensitivity 0 lies 0.478 of the way up, so about 0.467 is
        // expected. The cases fall below, inside and above each ramp.
        const float thr = 0.14f + (0.012f - 0.14f) * c.sens;
        const float expected = Smoothstep(thr, 2.5f * thr + 0.02f, c.change);
        EXPECT_NEAR(f.At(10, 5, 1), expected, 5e-3);
    }
}

TEST_F(MotionFieldTest, MovingSquareLightsItsLeadingAndTrailingEdges) {
    constexpr int w = 48, h = 32, side = 8, step = 2, y0 = 12;
    ASSERT_TRUE(motion.Allocate(w, h));
    Field f;
    int x0 = 4;
    for (int frame = 0; frame < 8; ++frame, x0 += step) {
        Image image(w, h, Grey(0.0f));
        image.Rect(x0, y0, x0 + side, y0 + side, Grey(1.0f));
        f = RunImage(image, 0.6f, 0.9f);
    }
    // The loop leaves x0 at 20, one step too far. The last square covers columns 18 to 25 and the
    // one before it 16 to 23, so only columns 16, 17, 24 and 25 changed.
    x0 -= step;  // position in the last frame
    const int y = y0 + side / 2;
    // Newly covered columns ahead and newly uncovered columns behind.
    EXPECT_GT(f.At(x0 + side - 1, y, 1), 0.99f) << "leading edge";
    EXPECT_GT(f.At(x0 - 1, y, 1), 0.99f) << "trailing edge";
    // Inside the square and away from it nothing changed.
    EXPECT_EQ(f.At(x0 + side / 2 - 1, y, 1), 0.0f) << "inside";
    EXPECT_EQ(f.At(x0 + side + 6, y, 1), 0.0f) << "ahead";
    EXPECT_EQ(f.At(x0 - 2 * side, y0 - 6, 1), 0.0f) << "far away";
    // Where the trailing edge was a frame ago the trail remains after raw motion left.
    EXPECT_EQ(f.At(x0 - 2 - step, y, 1), 0.0f);
    // Column 14 was uncovered one frame earlier, so its full motion has faded once, by 0.9.
    EXPECT_GT(f.At(x0 - 2 - step, y, 0), 0.5f) << "trail behind the square";
}

TEST_F(MotionFieldTest, LeavesGlStateCleanAndReleasesEverything) {
    fields::MotionField own;
    // Taken after SetUp compiled the fixture's field, so those programs count as old; whatever is
    // made below must be gone before the comparison.
    fieldtest::LiveNames names;
    ASSERT_TRUE(own.Compile());
    ASSERT_TRUE(own.Allocate(kW, kH));
    EXPECT_EQ(own.Warm(), 2);
    Field cleared = fieldtest::Read(own.Texture());
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(cleared.MaxAbs(ch), 0.0f) << "targets start cleared";
    input = fieldtest::MakeTexture(Image(kW, kH, Grey(0.5f)));
    fields::FieldFrame frame;
    frame.inputTexture = input;
    frame.width = kW;
    frame.height = kH;
    frame.quad = &fieldtest::Quad();
    {
        // The inner scope destroys the probe, whose own two framebuffers would otherwise show up
        // as leaks.
        fieldtest::StateProbe probe;
        ASSERT_TRUE(own.Run(frame, 0.5f, 0.9f, 1.0f / 60.0f));
        probe.Check();
    }
    own.Release();
    fieldtest::DeleteTexture(input);
    names.ExpectNoNewNames();
    // The frame still carries the deleted texture's name, so Run has to refuse for lack of targets
    // without raising a GL error.
    EXPECT_FALSE(own.Run(frame, 0.5f, 0.9f, 1.0f / 60.0f));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
