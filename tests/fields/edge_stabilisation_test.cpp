// The edge stabilisation, rendered: alpha easing and jumps, colour kept where the alpha
// vanishes, warm-up pass-through texel for texel, clean GL state and release.
#include "fields/edge_stabilisation.h"
#include "fields/frame_rate.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;

// Width and height differ, so swapping the two would show in the size checks and in the per-texel
// loops.
constexpr int kW = 16;
constexpr int kH = 8;
constexpr float kByte = 1.0f / 255.0f;

// Colours are written straight and stored multiplied by alpha: red at alpha 0.5 becomes {0.5, 0,
// 0, 0.5}. At alpha 0 the colour is lost altogether.
Rgba Premultiplied(float r, float g, float b, float a) { return {r * a, g * a, b * a, a}; }

// Each test gets its own stabiliser, compiled but without targets, so a test must call Allocate
// before its first RunImage. TearDown runs even when Compile fails in SetUp, in which case input
// is still 0.
class EdgeStabilisationTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MainContext();
        ASSERT_TRUE(stab.Compile());
    }
    void TearDown() override {
        stab.Release();
        fieldtest::DeleteTexture(input);
    }
    // One call is one frame of history, so the order and number of calls decide what the next
    // output is blended with. The texture is made on the first call and refilled afterwards, which
    // works because the images passed in are all kW by kH. The check on Run is an EXPECT because a
    // gtest ASSERT cannot be used in a function that returns a value.
    Field RunImage(const Image& image, float amin) {
        if (!input) input = fieldtest::MakeTexture(image);
        fieldtest::Upload(input, image);
        EXPECT_TRUE(stab.Run(fieldtest::Quad(), input, amin));
        return fieldtest::Read(stab.Texture());
    }

    fields::EdgeStabilisation stab;
    GLuint input = 0;
};

struct StabCase {
    const char* name;
    float edgeSmooth;
    Rgba previous;  // premultiplied input of the frames before
    Rgba current;   // premultiplied input of the tested frame
    Rgba expected;  // premultiplied output
};

TEST_F(EdgeStabilisationTest, EasesAlphaTakesJumpsAndKeepsColourOfVanishingEdges) {
    const float dt = 1.0f / 60.0f;
    const float aminAt08 = fields::EdgeStabilisationAmin(0.8f, dt);  // 0.28
    // With amin 0.28, a step from 1 to 0.9 covers 28% of the way and gives 0.972. That is about 18
    // levels from the new alpha and 7 from the old one, so neither following at once nor holding
    // still would pass the tolerance.
    const float eased = 1.0f + aminAt08 * (0.9f - 1.0f);
    const StabCase cases[] = {
        {"alpha jump of 0.45 upwards taken at once at Edge_Smooth 1", 1.0f, {0, 0, 0, 0},
         Premultiplied(1, 0, 0, 0.45f), Premultiplied(1, 0, 0, 0.45f)},
        {"alpha jump of 0.45 downwards taken at once", 1.0f, Premultiplied(0, 0, 1, 1), Premultiplied(0, 0, 1, 0.55f),
         Premultiplied(0, 0, 1, 0.55f)},
        {"Edge_Smooth 0 follows at once", 0.0f, Premultiplied(1, 1, 1, 1), Premultiplied(1, 1, 1, 0.9f),
         Premultiplied(1, 1, 1, 0.9f)},
        {"small alpha change eased with amin", 0.8f, Premultiplied(1, 1, 1, 1), Premultiplied(1, 1, 1, 0.9f),
         Premultiplied(1, 1, 1, eased)},
        {"colour is the current frame's while its alpha is visible", 0.8f, Premultiplied(0, 1, 0, 1),
         Premultiplied(1, 0, 0, 0.5f), Premultiplied(1, 0, 0, 0.5f)},
        {"alpha dropping to 0.01 keeps the previous colour", 0.8f, Premultiplied(0, 1, 0, 1),
         Premultiplied(1, 0, 0, 0.01f), Premultiplied(0, 1, 0, 0.01f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float amin = fields::EdgeStabilisationAmin(c.edgeSmooth, dt);
        // Two frames of the previous colour use up the warm-up, as Warm() at 0 confirms, so the
        // third frame is the first one that can be eased. In the vanishing case alpha 0.01 is
        // about 2.55 levels, more than the 1.5 allowed, so red in place of the kept green would
        // fail.
        ASSERT_TRUE(stab.Allocate(kW, kH));
        RunImage(Image(kW, kH, c.previous), amin);
        RunImage(Image(kW, kH, c.previous), amin);
        ASSERT_EQ(stab.Warm(), 0);
        Field f = RunImage(Image(kW, kH, c.current), amin);
        Field before = fieldtest::Read(stab.PreviousTexture());
        EXPECT_NEAR(before.At(0, 0, 3), c.previous[3], kByte) << "previous member holds the frame before";
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_NEAR(f.At(x, y, ch), c.expected[size_t(ch)], 1.5f * kByte)
                        << x << "," << y << " channel " << ch;
    }
}

// The stabilised input keeps 8 bits per channel: an eased step below one level would round
// back to where it started. The easing still reaches its target, up or down, in a bounded
// number of frames.
TEST_F(EdgeStabilisationTest, EasingReachesItsTargetExactlyInEightBits) {
    // The starts and targets include both ends of the range, where a stall is easy to see. At amin
    // 0.28, going from level 1 to 0 gives 0.72, which plain rounding turns back into 1, and going
    // from 254 to 255 gives 254.28, which stays at 254.
    const struct {
        float edgeSmooth;
        float from, to;  // alpha in 8-bit levels
    } cases[] = {{0.8f, 2, 0}, {1.0f, 4, 0}, {1.0f, 40, 0}, {1.0f, 128, 131}, {1.0f, 131, 128}, {0.8f, 250, 255}};
    const float dt = 1.0f / 60.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Edge_Smooth " << c.edgeSmooth << " from " << c.from << " to " << c.to);
        const float amin = fields::EdgeStabilisationAmin(c.edgeSmooth, dt);
        ASSERT_TRUE(stab.Allocate(kW, kH));
        // Two frames pass through as warm-up and the third already runs with history, so the
        // easing starts from a settled level.
        for (int i = 0; i < 3; ++i) RunImage(Image(kW, kH, Premultiplied(1, 1, 1, c.from * kByte)), amin);
        Field f;
        // Forty frames is the bound. The longest way, 40 levels down to 0, therefore needs an
        // average of at least one level per frame.
        for (int i = 0; i < 40; ++i) f = RunImage(Image(kW, kH, Premultiplied(1, 1, 1, c.to * kByte)), amin);
        // Both sides are rounded to whole levels, so being one level off fails. One texel is
        // enough because the image is uniform.
        EXPECT_EQ(std::lround(f.At(3, 3, 3) * 255.f), std::lround(c.to));
    }
}

TEST_F(EdgeStabilisationTest, WarmUpFramesPassTheInputThroughTexelForTexel) {
    // Edge_Smooth 1 would otherwise hold most of the previous alpha.
    const float amin = fields::EdgeStabilisationAmin(1.0f, 1.0f / 60.0f);
    ASSERT_TRUE(stab.Allocate(kW, kH));
    EXPECT_EQ(stab.Width(), kW);
    EXPECT_EQ(stab.Height(), kH);
    for (int frame = 0; frame < 2; ++frame) {
        Image image(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The ramp runs along x in the first frame and along y in the second, so a flip, a
                // shift or leftover history shows up. Texel (1, 0) goes from 1/15 to 0, a change
                // of 17 levels that easing would leave partly undone.
                const float a = frame == 0 ? float(x) / (kW - 1) : float(y) / (kH - 1);
                image.Set(x, y, Premultiplied(0.5f, 0.25f, 1.0f, a));
            }
        Field f = RunImage(image, amin);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_NEAR(f.At(x, y, ch), image.At(x, y)[ch], 1.5f * kByte) << "frame " << frame;
    }
    // After a restart the history is ignored again.
    stab.RestartWarmUp();
    Field f = RunImage(Image(kW, kH, Premultiplied(1, 1, 1, 0.95f)), amin);
    EXPECT_NEAR(f.At(2, 2, 3), 0.95f, kByte);
}

TEST_F(EdgeStabilisationTest, LeavesGlStateCleanAndReleasesEverything) {
    fields::EdgeStabilisation own;
    // The names are recorded after the fixture has compiled its own stabiliser, so only what this
    // test creates counts as new. The input texture is created later too and has to be deleted
    // before the final check.
    fieldtest::LiveNames names;
    ASSERT_TRUE(own.Compile());
    ASSERT_TRUE(own.Allocate(kW, kH));
    ASSERT_TRUE(own.HasTargets());
    input = fieldtest::MakeTexture(Image(kW, kH, {1, 1, 1, 1}));
    {
        // The probe is created right before Run and checked right after it, so creating the
        // texture and releasing the targets stay outside the comparison.
        fieldtest::StateProbe probe;
        ASSERT_TRUE(own.Run(fieldtest::Quad(), input, 0.5f));
        probe.Check();
    }
    own.Release();
    fieldtest::DeleteTexture(input);
    EXPECT_FALSE(own.HasTargets());
    EXPECT_EQ(own.Width(), 0);
    names.ExpectNoNewNames();
    // A failed allocation still records the wanted size and leaves no targets.
    EXPECT_FALSE(own.Allocate(0, 5));
    EXPECT_EQ(own.Height(), 5);
    EXPECT_FALSE(own.HasTargets());
    // With no targets Run has to return false, and the error check after it confirms that neither
    // the failed allocation nor this call left a GL error behind.
    EXPECT_FALSE(own.Run(fieldtest::Quad(), 0, 1.0f));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
