// The pre pass through the frame pipeline: its size at several render sizes and scales,
// a fixed 32-bit float size, and what the main pass reads of it.
#include "tests/services/service_effects.h"

namespace servicetest {
namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;

class PrePassTest : public ServiceTest {};

TEST_F(PrePassTest, FollowsTheRenderSizeWithinItsRules) {
    ServiceSettings s;
    s.pre = true;
    EffectRun run(kPreEffect, s, 64, 16);
    ASSERT_TRUE(run.Ready());
    HostTexture input(16, 16, Solid(16, 16, {0.5f, 0.5f, 0.5f, 1.f}));
    // A small target under big viewports: the main pass is clipped to it, the pre pass
    // draws in full.
    HostTarget target(8, 8, GL_RGBA32F);

    const float kAuto = 0.f, kFull = 1.f, kHalf = 3.f;
    const struct {
        int viewportW, viewportH;
        float renderScale;
        int renderW, renderH;
        int preW, preH;
    } cases[] = {
        {64, 16, kFull, 64, 16, 64, 16},              // small renders are never reduced
        {1280, 720, kFull, 1280, 720, 1280, 720},     // 720 lines: not reduced
        {1920, 1080, kFull, 1920, 1080, 1280, 720},   // reduced to 720 lines, not to half
        {3840, 2160, kAuto, 3840, 2160, 1357, 763},   // half, then the pixel budget
        {1920, 1080, kHalf, 960, 540, 960, 540},      // render scale 0.5: follows the render size
        {5120, 2880, kAuto, 3840, 2160, 1357, 763},   // automatic scale 0.75
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewportW << " x " << c.viewportH << " scale option " << c.renderScale);
        run.SetParam("Render_Scale", c.renderScale);
        ASSERT_EQ(run.Frame(input, target, 1.0, c.viewportW, c.viewportH), FF_SUCCESS);
        ASSERT_EQ(run.Effect().GetRenderWidth(), c.renderW);
        ASSERT_EQ(run.Effect().GetRenderHeight(), c.renderH);

        const auto& pre = run.Effect().GetPrePass();
        ASSERT_TRUE(pre.HasTarget());
        const TextureContents t = ReadTexture(pre.Texture());
        EXPECT_EQ(t.width, c.preW);
        EXPECT_EQ(t.height, c.preH);
        EXPECT_EQ(t.internalFormat, GLint(GL_RGBA16F));
        // The pre pass drew every texel with the render size as its resolution.
        for (const Rgba& texel : {t.At(0, 0), t.At(t.width - 1, t.height - 1)}) {
            EXPECT_EQ(texel[2], float(c.renderW));
            EXPECT_EQ(texel[3], float(c.renderH));
        }
        EXPECT_NEAR(t.At(t.width - 1, 0)[0], 1.f - 0.5f / float(c.preW), 1e-3f);

        if (c.renderScale == kFull) {
            // The main pass sees the same texture and its texel size.
            const Rgba info = PixelAt(target.Read(), 8, 0, 0);
            EXPECT_EQ(info[0], float(c.preW));
            EXPECT_EQ(info[1], float(c.preH));
            EXPECT_NEAR(info[2], float(c.preW), 1e-2f);
            EXPECT_NEAR(info[3], float(c.preH), 1e-2f);
        }
    }
}

TEST_F(PrePassTest, AFixedSizeIsThirtyTwoBitFloatAtExactlyThatSize) {
    ServiceSettings s;
    s.pre = true;
    s.preFixedWidth = 256;
    s.preFixedHeight = 1;
    EffectRun run(kPreEffect, s, 32, 8);
    ASSERT_TRUE(run.Ready());
    HostTexture input(8, 8, Solid(8, 8, {0.5f, 0.5f, 0.5f, 1.f}));
    HostTarget target(32, 8, GL_RGBA32F);
    for (const int viewportW : {32, 1920}) {
        SCOPED_TRACE(testing::Message() << "viewport width " << viewportW);
        ASSERT_EQ(run.Frame(input, target, 1.0, viewportW, viewportW == 32 ? 8 : 1080), FF_SUCCESS);
        const TextureContents t = ReadTexture(run.Effect().GetPrePass().Texture());
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.height, 1);
        EXPECT_EQ(t.internalFormat, GLint(GL_RGBA32F));
        EXPECT_EQ(t.At(0, 0)[1], 4097.f) << "a 16-bit float cannot hold 4097";
        for (int x : {0, 100, 255}) EXPECT_FLOAT_EQ(t.At(x, 0)[0], (float(x) + 0.5f) / 256.f) << x;
    }
    // The main pass reads the 256 texels unfiltered along its width.
    ASSERT_EQ(run.Frame(input, target, 1.0), FF_SUCCESS);
    const auto px = target.Read();
    EXPECT_EQ(PixelAt(px, 32, 0, 0)[0], 256.f);
    EXPECT_EQ(PixelAt(px, 32, 0, 0)[1], 1.f);
    EXPECT_NEAR(PixelAt(px, 32, 20, 4)[0], 20.5f / 32.f, 1e-3f);
    EXPECT_EQ(PixelAt(px, 32, 20, 4)[1], 4097.f);
}

}  // namespace
}  // namespace servicetest
