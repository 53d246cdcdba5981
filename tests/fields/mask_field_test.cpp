// The mask field, rendered: coverage per mask mode, the two blurs against a CPU Gaussian,
// smoothing over time and its warm-up, clean GL state and release.
#include "fields/field_frame.h"
#include "fields/frame_rate.h"
#include "fields/mask_field.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;

constexpr int kW = 24;
constexpr int kH = 16;

fields::FieldFrame FrameFor(GLuint input, int w, int h) {
    fields::FieldFrame f;
    f.inputTexture = input;
    f.width = w;
    f.height = h;
    f.quad = &fieldtest::Quad();
    return f;
}

class MaskFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MainContext();
        ASSERT_TRUE(mask.Compile());
    }
    void TearDown() override {
        mask.Release();
        fieldtest::DeleteTexture(input);
    }
    // Runs one frame over a uniform picture of colour c (premultiplied) and reads the field.
    Field RunUniform(const fieldtest::Rgba& c, int mode, float key, float amin) {
        Image image(kW, kH, c);
        if (!input) input = fieldtest::MakeTexture(image);
        fieldtest::Upload(input, image);
        EXPECT_TRUE(mask.Run(FrameFor(input, kW, kH), mode, key, amin));
        return fieldtest::Read(mask.Texture());
    }

    fields::MaskField mask;
    GLuint input = 0;
};

struct ModeCase {
    const char* name;
    fieldtest::Rgba colour;  // premultiplied, the same over the whole picture
    int mode;
    float key;
    float mask;  // expected r, and g and b (a uniform mask blurs to itself)
    float luma;  // expected a
};

TEST_F(MaskFieldTest, CoveragePerModeOnUniformPictures) {
    const ModeCase cases[] = {
        {"whole frame ignores a transparent input", {0, 0, 0, 0}, 2, 0.12f, 1.0f, 0.0f},
        {"whole frame on grey", {0.3f, 0.3f, 0.3f, 1}, 2, 0.12f, 1.0f, 0.3f},
        {"alpha: transparent", {0, 0, 0, 0}, 0, 0.12f, 0.0f, 0.0f},
        {"alpha: partial", {0.15f, 0.15f, 0.15f, 0.3f}, 0, 0.12f, 0.3f, 0.15f},
        {"luma key: transparent", {0, 0, 0, 0}, 1, 0.0f, 0.0f, 0.0f},
        {"luma key: luma at the key", {0.5f, 0.5f, 0.5f, 1}, 1, 0.5f, 0.5f, 0.5f},
        {"luma key: key + 0.04", {0.34f, 0.34f, 0.34f, 1}, 1, 0.3f, 1.0f, 0.34f},
        {"luma key: key - 0.04", {0.26f, 0.26f, 0.26f, 1}, 1, 0.3f, 0.0f, 0.26f},
        {"luma key un-premultiplies", {0.25f, 0.25f, 0.25f, 0.5f}, 1, 0.5f, 0.5f, 0.25f},
        {"mode rounds to nearest (1 → luma key)", {0.9f, 0.9f, 0.9f, 1}, 1, 0.5f, 1.0f, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mask.Allocate(kW, kH));
        Field f = RunUniform(c.colour, c.mode, c.key, 1.0f);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                ASSERT_NEAR(f.At(x, y, 0), c.mask, 2e-3) << x << "," << y;
                ASSERT_NEAR(f.At(x, y, 1), c.mask, 2e-3) << x << "," << y;
                ASSERT_NEAR(f.At(x, y, 2), c.mask, 2e-3) << x << "," << y;
                ASSERT_NEAR(f.At(x, y, 3), c.luma, 2e-3) << x << "," << y;
            }
    }
}

// Separable Gaussian of the r channel with clamped edges: taps at step × i, i in −n … n,
// weight exp(−i² / s).
std::vector<float> Blur1D(const std::vector<float>& in, int w, int h, bool horizontal, int n, int step,
                          float s) {
    std::vector<float> out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0, ws = 0;
            for (int i = -n; i <= n; ++i) {
                int sx = horizontal ? std::clamp(x + i * step, 0, w - 1) : x;
                int sy = horizontal ? y : std::clamp(y + i * step, 0, h - 1);
                double wt = std::exp(-double(i * i) / s);
                sum += wt * in[size_t(sy) * w + sx];
                ws += wt;
            }
            out[size_t(y) * w + x] = float(sum / ws);
        }
    return out;
}

TEST_F(MaskFieldTest, BlursMatchSeparableGaussiansOfTheMask) {
    // A field wide enough for the large kernel (±21 texels) to see both edges of a block.
    constexpr int w = 64, h = 48;
    Image image(w, h, {0, 0, 0, 0});
    image.Rect(20, 14, 40, 30, {1, 1, 1, 1});
    image.Rect(50, 5, 53, 8, {0.5f, 0.5f, 0.5f, 0.5f});
    input = fieldtest::MakeTexture(image);
    ASSERT_TRUE(mask.Allocate(w, h));
    ASSERT_TRUE(mask.Run(FrameFor(input, w, h), 0, 0.12f, 1.0f));
    Field f = fieldtest::Read(mask.Texture());

    std::vector<float> r(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r[size_t(y) * w + x] = f.At(x, y, 0);
    // The mask itself: quarter-texel samples of a texel-aligned block see only that block.
    EXPECT_NEAR(f.At(30, 20, 0), 1.0f, 1e-3);
    EXPECT_NEAR(f.At(10, 20, 0), 0.0f, 1e-3);
    const auto small = Blur1D(Blur1D(r, w, h, true, 4, 1, 8.0f), w, h, false, 4, 1, 8.0f);
    const auto large = Blur1D(Blur1D(r, w, h, true, 7, 3, 32.0f), w, h, false, 7, 3, 32.0f);
    float worstSmall = 0, worstLarge = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            worstSmall = std::max(worstSmall, std::fabs(f.At(x, y, 1) - small[size_t(y) * w + x]));
            worstLarge = std::max(worstLarge, std::fabs(f.At(x, y, 2) - large[size_t(y) * w + x]));
        }
    EXPECT_LT(worstSmall, 3e-3);
    EXPECT_LT(worstLarge, 3e-3);
    // The blurs really blur: the large one reaches further than the small one.
    EXPECT_GT(f.At(45, 22, 2), f.At(45, 22, 1) + 0.05f);
}

struct SmoothCase {
    const char* name;
    float edgeSmooth;
    float from, to;  // mask value (alpha) before and after the change
};

TEST_F(MaskFieldTest, SmoothingWeighsTheNewValueByAminOrTakesLargeJumps) {
    const float dt = 1.0f / 60.0f;
    const SmoothCase cases[] = {
        {"Edge_Smooth 0 follows at once", 0.0f, 0.2f, 0.25f},
        {"small change at Edge_Smooth 0.8", 0.8f, 0.2f, 0.24f},
        {"small change at Edge_Smooth 1", 1.0f, 0.2f, 0.25f},
        {"medium change partly taken", 0.8f, 0.2f, 0.4f},
        {"jump of 0.5 taken at once even at Edge_Smooth 1", 1.0f, 0.2f, 0.7f},
        {"jump of 0.5 downwards", 1.0f, 0.9f, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float amin = fields::MaskSmoothAmin(c.edgeSmooth, dt);
        ASSERT_TRUE(mask.Allocate(kW, kH));
        // Two warm-up frames; the second already changes the value and must show it raw.
        RunUniform({0, 0, 0, c.to}, 0, 0.12f, amin);
        Field warm = RunUniform({0, 0, 0, c.from}, 0, 0.12f, amin);
        ASSERT_NEAR(warm.At(3, 3, 0), c.from, 1e-3) << "warm-up frames are not smoothed";
        ASSERT_EQ(mask.Warm(), 0);
        Field f = RunUniform({0, 0, 0, c.to}, 0, 0.12f, amin);
        const float d = std::fabs(c.to - c.from);
        const float t = std::clamp((d - 0.06f) / (0.35f - 0.06f), 0.0f, 1.0f);
        const float k = std::clamp(amin + t * t * (3 - 2 * t), 0.0f, 1.0f);
        const float expected = c.from + k * (c.to - c.from);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(f.At(5, 7, ch), expected, 1.5e-3) << "channel " << ch;
        if (c.edgeSmooth == 0.0f || d >= 0.35f) {
            EXPECT_NEAR(f.At(5, 7, 0), c.to, 1e-3);
        }
        if (c.edgeSmooth > 0.0f && d < 0.06f) {
            EXPECT_LT(std::fabs(f.At(5, 7, 0) - c.from), 0.5f * d) << "small changes lag";
        }
    }
}

TEST_F(MaskFieldTest, LeavesGlStateCleanAndReleasesEverything) {
    fields::MaskField own;
    fieldtest::LiveNames names;
    ASSERT_TRUE(own.Compile());
    ASSERT_TRUE(own.Allocate(kW, kH));
    input = fieldtest::MakeTexture(Image(kW, kH, {1, 1, 1, 1}));
    {
        fieldtest::StateProbe probe;
        ASSERT_TRUE(own.Run(FrameFor(input, kW, kH), 1, 0.12f, 0.5f));
        probe.Check();
        ASSERT_TRUE(own.Run(FrameFor(input, kW, kH), 0, 0.12f, 0.5f));
        probe.Check();
    }
    own.Release();
    fieldtest::DeleteTexture(input);
    EXPECT_FALSE(own.HasTargets());
    EXPECT_EQ(own.Texture(), 0u);
    names.ExpectNoNewNames();
    // Without targets Run refuses instead of drawing.
    EXPECT_FALSE(own.Run(FrameFor(0, kW, kH), 0, 0.12f, 1.0f));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
