// The reveal field, rendered: the 3 × 3 count that ignores isolated pixels, alpha-only
// changes (which the motion field ignores), sensitivity, warm-up, trail decay, clean GL
// state and release.
#include "fields/field_frame.h"
#include "fields/motion_field.h"
#include "fields/reveal_field.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;

constexpr int kW = 24;
constexpr int kH = 16;
constexpr float kByte = 1.0f / 255.0f;

// Each test drives one RevealField through WarmUp and Compare. The trail lives in that object from
// run to run, so the order of the Compare calls within a test matters. In what they read back,
// channel 0 is the trail and channel 1 the raw count of the current run.
class RevealFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The GL context has to exist before Compile, which is the first GL work of each test.
        testsupport::MainContext();
        ASSERT_TRUE(reveal.Compile());
        ASSERT_FALSE(reveal.CompileFailed());
    }
    void TearDown() override {
        reveal.Release();
        fieldtest::DeleteTexture(cur);
        fieldtest::DeleteTexture(prev);
    }
    // One reveal run comparing `now` with `before` (the stabilised inputs are RGBA8).
    Field Compare(const Image& before, const Image& now, float sens = 0.6f, float decay = 0.92f,
                  bool stabWarmDone = true) {
        // The textures are made on first use and kept for the whole test, so a test can hand the
        // last pair to another pass. Mind the order: Compare takes the earlier picture first,
        // while Run takes the current one first.
        if (!cur) cur = fieldtest::MakeTexture(now, GL_RGBA8);
        if (!prev) prev = fieldtest::MakeTexture(before, GL_RGBA8);
        fieldtest::Upload(cur, now);
        fieldtest::Upload(prev, before);
        EXPECT_TRUE(reveal.Run(fieldtest::Quad(), cur, prev, kW, kH, sens, decay, 1.0f / 60.0f, stabWarmDone));
        return fieldtest::Read(reveal.Texture());
    }
    // Two runs on identical pictures use up the warm-up without putting anything into the count,
    // so the next Compare is the first whose result counts.
    void WarmUp(const Image& still) {
        ASSERT_TRUE(reveal.Allocate(kW, kH));
        for (int i = 0; i < 2; ++i) Compare(still, still);
        ASSERT_EQ(reveal.Warm(), 0);
    }

    fields::RevealField reveal;
    GLuint cur = 0, prev = 0;
};

struct BlockCase {
    const char* name;
    int x0, y0, x1, y1;  // changed rectangle [x0, x1) × [y0, y1)
    int px, py;          // probed texel
    float raw;           // expected raw motion there
};

TEST_F(RevealFieldTest, CountsChangedPixelsOverThreeByThree) {
    // Worked counts over the 3 × 3 around the probe, against smoothstep(2.5, 5, n): two pixels lie
    // below 2.5 and give 0; three give t = 0.2, so 3 × 0.04 − 2 × 0.008 = 0.104. At the block's
    // edge columns 10 and 11 hold six changed pixels, above 5, hence 1. From (9, 6) only (10, 7)
    // is in reach.
    const BlockCase cases[] = {
        {"one changed pixel is noise", 10, 8, 11, 9, 10, 8, 0.0f},
        {"two changed pixels are noise", 10, 8, 12, 9, 10, 8, 0.0f},
        {"three in a row start to count", 10, 8, 13, 9, 11, 8, 0.104f},  // smoothstep(2.5, 5, 3)
        {"a 3 x 3 block counts fully at its centre", 10, 7, 13, 10, 11, 8, 1.0f},
        {"and at its edge (six neighbours)", 10, 7, 13, 10, 10, 8, 1.0f},
        {"beside its corner only one neighbour changed", 10, 7, 13, 10, 9, 6, 0.0f},
    };
    const Image still(kW, kH, {0, 0, 0, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarmUp(still);
        Image moved = still;
        moved.Rect(c.x0, c.y0, c.x1, c.y1, {1, 1, 1, 1});
        Field f = Compare(still, moved);
        // 0.104 is about 26.5 steps of 1/255, so it cannot land on a whole step; hence the wider
        // tolerance.
        EXPECT_NEAR(f.At(c.px, c.py, 1), c.raw, 2 * kByte);
        EXPECT_GE(f.At(c.px, c.py, 0), f.At(c.px, c.py, 1) - kByte) << "history is at least raw";
        EXPECT_EQ(f.At(c.px, c.py, 2), 0.0f);
        EXPECT_EQ(f.At(c.px, c.py, 3), 1.0f);
        // Only the one- and two-pixel cases must be zero over the whole picture. The corner case
        // also expects 0 at its probe, but its 3 × 3 block does count elsewhere.
        if (c.raw == 0.0f && c.x1 - c.x0 < 3) {
            EXPECT_EQ(f.MaxAbs(1), 0.0f) << "nowhere";
        }
    }
}

TEST_F(RevealFieldTest, AlphaOnlyChangeCountsInRevealButNotInMotionField) {
    // An opaque black block appears over a transparent picture: the premultiplied colour
    // stays black, only alpha changes.
    const Image before(kW, kH, {0, 0, 0, 0});
    Image after = before;
    after.Rect(8, 4, 16, 12, {0, 0, 0, 1});
    WarmUp(before);
    Field r = Compare(before, after);
    EXPECT_NEAR(r.At(12, 8, 1), 1.0f, kByte) << "reveal sees the alpha change";

    fields::MotionField motion;
    ASSERT_TRUE(motion.Compile());
    ASSERT_TRUE(motion.Allocate(kW, kH));
    fields::FieldFrame frame;
    frame.width = kW;
    frame.height = kH;
    frame.quad = &fieldtest::Quad();
    // The motion field is given one picture per run, so it sees the earlier picture three times
    // before the change. prev and cur still hold before and after from the Compare above.
    for (int i = 0; i < 3; ++i) {
        frame.inputTexture = prev;
        ASSERT_TRUE(motion.Run(frame, 1.0f, 0.9f, 1.0f / 60.0f));
    }
    frame.inputTexture = cur;
    ASSERT_TRUE(motion.Run(frame, 1.0f, 0.9f, 1.0f / 60.0f));
    Field m = fieldtest::Read(motion.Texture());
    EXPECT_EQ(m.MaxAbs(1), 0.0f) << "motion field counts premultiplied luma only";
    motion.Release();
}

TEST_F(RevealFieldTest, SensitivitySetsTheStepThreshold) {
    struct Case {
        float sens, change;
        bool counts;
    };
    // thr = 0.14 − 0.11 × sens: 0.14 at 0, 0.074 at 0.6, 0.03 at 1.
    const Case cases[] = {{0.0f, 0.10f, false}, {0.0f, 0.16f, true}, {0.6f, 0.06f, false},
                          {0.6f, 0.09f, true},  {1.0f, 0.02f, false}, {1.0f, 0.04f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sens " << c.sens << " change " << c.change);
        const Image still(kW, kH, {0.3f, 0.3f, 0.3f, 1});
        WarmUp(still);
        const float v = 0.3f + c.change;
        Field f = Compare(still, Image(kW, kH, {v, v, v, 1}), c.sens);
        EXPECT_NEAR(f.At(5, 5, 1), c.counts ? 1.0f : 0.0f, kByte);
    }
}

TEST_F(RevealFieldTest, WarmUpOfItselfOrOfTheStabilisationKeepsRawAtZero) {
    const Image still(kW, kH, {0, 0, 0, 1});
    const Image changed(kW, kH, {1, 1, 1, 1});
    // Allocate is called directly because WarmUp would use up the very runs tested here. Every run
    // below gets a fully changed pair, so a zero can only come from the warm-up.
    ASSERT_TRUE(reveal.Allocate(kW, kH));
    EXPECT_EQ(Compare(still, changed).MaxAbs(1), 0.0f) << "first frame after allocation";
    EXPECT_EQ(Compare(still, changed).MaxAbs(1), 0.0f) << "second frame";
    // The field's own two runs are spent by now, so this zero is due to the flag alone. The next
    // run counts at once: the flag holds the result back without starting the field's own warm-up
    // again.
    EXPECT_EQ(Compare(still, changed, 0.6f, 0.92f, false).MaxAbs(1), 0.0f) << "stabilisation warming up";
    EXPECT_NEAR(Compare(still, changed).At(3, 3, 1), 1.0f, kByte);
    reveal.RestartWarmUp();
    EXPECT_EQ(Compare(still, changed).MaxAbs(1), 0.0f) << "after a restart";
}

// A restart means the trail belongs to another time (reveal was off, or the stabilised
// input restarted): while warming up the pass writes no trail at all, and new targets
// hold nothing before their first run.
TEST_F(RevealFieldTest, WarmUpIgnoresTheOldTrailAndNewTargetsStartEmpty) {
    const Image still(kW, kH, {0, 0, 0, 1});
    const Image lit(kW, kH, {1, 1, 1, 1});
    ASSERT_TRUE(reveal.Allocate(kW, kH));
    EXPECT_EQ(fieldtest::Read(reveal.Texture()).MaxAbs(0), 0.0f) << "new target";
    WarmUp(still);
    ASSERT_NEAR(Compare(still, lit).At(6, 6, 0), 1.0f, kByte);
    reveal.RestartWarmUp();
    // Both pictures are the same, so raw is 0 and any value in channel 0 would be the old trail,
    // which would otherwise still stand near 0.92.
    EXPECT_EQ(Compare(still, still).MaxAbs(0), 0.0f) << "first warm-up run after the restart";
    EXPECT_EQ(Compare(still, still).MaxAbs(0), 0.0f) << "second warm-up run";

    ASSERT_NEAR(Compare(still, lit).At(6, 6, 0), 1.0f, kByte);
    EXPECT_EQ(Compare(still, still, 0.6f, 0.92f, false).MaxAbs(0), 0.0f) << "stabilisation warming up";
}

TEST_F(RevealFieldTest, TrailDecaysByTheFrameDecay) {
    const Image still(kW, kH, {0, 0, 0, 1});
    WarmUp(still);
    Field f = Compare(still, Image(kW, kH, {1, 1, 1, 1}), 0.6f, 0.8f);
    ASSERT_NEAR(f.At(6, 6, 0), 1.0f, kByte);
    float expected = 1.0f;
    // Expected trail: 0.8, 0.64, 0.512. Each run starts from the stored result of the one before,
    // so rounding errors add up and the tolerance grows with k.
    for (int k = 1; k <= 3; ++k) {
        f = Compare(still, still, 0.6f, 0.8f);
        expected *= 0.8f;
        EXPECT_EQ(f.MaxAbs(1), 0.0f);
        EXPECT_NEAR(f.At(6, 6, 0), expected, 1.5f * k * kByte) << "after " << k << " still frames";
    }
    // Motion_Decay 0: no trail at all.
    f = Compare(still, still, 0.6f, 0.0f);
    EXPECT_EQ(f.MaxAbs(0), 0.0f);
}

TEST_F(RevealFieldTest, LeavesGlStateCleanAndReleasesEverything) {
    fields::RevealField own;
    // The names are recorded before own compiles and before the textures are made, so all of those
    // must be gone at the end. The fixture's reveal was compiled earlier, in SetUp, and is not
    // counted as new.
    fieldtest::LiveNames names;
    ASSERT_TRUE(own.Compile());
    EXPECT_TRUE(own.IsCompiled());
    ASSERT_TRUE(own.Allocate(kW, kH));
    cur = fieldtest::MakeTexture(Image(kW, kH, {1, 1, 1, 1}), GL_RGBA8);
    prev = fieldtest::MakeTexture(Image(kW, kH, {0, 0, 0, 1}), GL_RGBA8);
    {
        fieldtest::StateProbe probe;
        ASSERT_TRUE(own.Run(fieldtest::Quad(), cur, prev, kW, kH, 0.6f, 0.92f, 1.0f / 60.0f, true));
        probe.Check();
    }
    own.Release();
    fieldtest::DeleteTexture(cur);
    fieldtest::DeleteTexture(prev);
    EXPECT_FALSE(own.IsCompiled());
    EXPECT_FALSE(own.HasTargets());
    names.ExpectNoNewNames();
    // After Release, Run must refuse by returning false, and must do so without raising a GL
    // error.
    EXPECT_FALSE(own.Run(fieldtest::Quad(), 0, 0, kW, kH, 0.6f, 0.92f, 1.0f / 60.0f, true));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The two-pass form (each pixel's test once, then the count from those tests) against the
// one-pass reference, on an odd size with blocks and speckle that touch every edge and a
// trail carried from frame to frame: the same bytes in every frame.
TEST(RevealFieldForms, TwoPassesGiveTheOnePassBytes) {
    testsupport::MainContext();
    constexpr int w = 37, h = 23;
    fields::RevealField forms[2];
    // The form is chosen before Compile. Index 0 keeps the default two passes, index 1 is the
    // one-pass reference.
    forms[1].UseOnePass(true);
    for (auto& f : forms) {
        ASSERT_TRUE(f.Compile());
        ASSERT_TRUE(f.Allocate(w, h));
    }
    auto frameAt = [&](int n) {
        Image image(w, h, {0.1f, 0.1f, 0.1f, 1});
        // The block's corner runs past the borders on purpose, and the clamps below cut it to the
        // picture: at n = 9 it starts at (−1, −2) and covers x 0 to 5, y 0 to 2. At n = 8 it
        // starts at x = 37 and is empty.
        const int x = (n * 5) % (w + 6) - 3, y = (n * 3) % (h + 4) - 2;
        image.Rect(std::max(0, x), std::max(0, y), std::min(w, x + 7), std::min(h, y + 5), {0.9f, 0.8f, 0.2f, 1});
        for (int k = 0; k < 40; ++k) {  // speckle, some of it on the edges
            // Unsigned arithmetic wraps, so the speckle looks scattered yet is the same each time
            // frameAt is called with the same n.
            const unsigned r = unsigned(k * 2654435761u + unsigned(n) * 40503u);
            image.Rect(int(r % w), int((r >> 8) % h), int(r % w) + 1, int((r >> 8) % h) + 1,
                       {float(r >> 24 & 255) / 255.f, 0.5f, 0.3f, (r >> 16 & 1) ? 1.f : 0.4f});
        }
        return image;
    };
    GLuint textures[2] = {fieldtest::MakeTexture(frameAt(0), GL_RGBA8), fieldtest::MakeTexture(frameAt(0), GL_RGBA8)};
    float largestRaw = 0.f, largestTrail = 0.f;
    for (int n = 1; n < 12; ++n) {
        SCOPED_TRACE(::testing::Message() << "frame " << n);
        // The two textures swap roles each frame. Only cur is uploaded, so prev still holds frame
        // n − 1; frame 1 finds frame 0 there from the setup.
        GLuint cur = textures[n % 2], prev = textures[1 - n % 2];
        fieldtest::Upload(cur, frameAt(n));
        Field out[2];
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(forms[k].Run(fieldtest::Quad(), cur, prev, w, h, 0.7f, 0.9f, 1.0f / 60.0f, true));
            out[k] = fieldtest::Read(forms[k].Texture());
        }
        // Each form carries its own trail, so a difference in one frame could leak into the later
        // ones; the test stops at the first.
        ASSERT_EQ(out[0].rgba, out[1].rgba);
        largestRaw = std::max(largestRaw, out[0].MaxAbs(1));
        largestTrail = std::max(largestTrail, out[0].MaxAbs(0));
    }
    // Two forms that both wrote zeros would also match, so the clip must reach full raw motion and
    // a full trail at least once.
    EXPECT_EQ(largestRaw, 1.0f) << "the clip must move";
    EXPECT_EQ(largestTrail, 1.0f);
    for (auto& f : forms) f.Release();
    for (GLuint& t : textures) fieldtest::DeleteTexture(t);
}

}  // namespace
