// The physics field, rendered on a soft disc that the mask field tracks: body velocity of
// a disc moving at a known speed, warm-up zeros, a still picture, the damped swing after a
// stop, Inertia 0, the numerical guards, the inertia low-pass, clean GL state and release.
#include "fields/field_frame.h"
#include "fields/inertia_filter.h"
#include "fields/mask_field.h"
#include "fields/physics_field.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;

// Field 48 × 32; the input picture has twice the resolution, as a host picture would
// have more pixels than the field.
constexpr int kW = 48;
constexpr int kH = 32;
constexpr int kScale = 2;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadius = 8.0f;  // field texels

// A white disc with an edge softened over about two field texels, centred at (cx, cy) in
// field texels; premultiplied.
Image Disc(float cx, float cy) {
    Image image(kW * kScale, kH * kScale);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float fx = (x + 0.5f) / kScale, fy = (y + 0.5f) / kScale;
            const float d = std::hypot(fx - cx, fy - cy);
            const float t = std::clamp((kRadius + 1.0f - d) / 2.0f, 0.0f, 1.0f);
            const float a = t * t * (3 - 2 * t);
            image.Set(x, y, {a, a, a, a});
        }
    return image;
}

class PhysicsFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MainContext();
        ASSERT_TRUE(mask.Compile());
        ASSERT_TRUE(physics.Compile(true));
        ASSERT_TRUE(mask.Allocate(kW, kH));
        ASSERT_TRUE(physics.Allocate(kW, kH, true));
        frame.width = kW;
        frame.height = kH;
        frame.quad = &fieldtest::Quad();
    }
    void TearDown() override {
        physics.Release();
        mask.Release();
        fieldtest::DeleteTexture(input);
    }
    // One frame: the disc at (cx, cy) through the unsmoothed mask field into the physics.
    void Step(float cx, float cy, float inertia = 1.0f) {
        const Image image = Disc(cx, cy);
        if (!input) input = fieldtest::MakeTexture(image);
        fieldtest::Upload(input, image);
        frame.inputTexture = input;
        ASSERT_TRUE(mask.Run(frame, 0, 0.12f, 1.0f));
        ASSERT_TRUE(physics.Run(frame, mask.Texture(), kDt, inertia));
    }
    Field Phys() const { return fieldtest::Read(physics.Texture()); }
    Field Spring() const { return fieldtest::Read(physics.SpringTexture()); }

    fields::MaskField mask;
    fields::PhysicsField physics;
    fields::FieldFrame frame;
    GLuint input = 0;
};

struct MotionCase {
    const char* name;
    float dx, dy;  // field texels per frame
};

TEST_F(PhysicsFieldTest, MovingDiscGivesBodyVelocityAtItsEdges) {
    const MotionCase cases[] = {
        {"rightwards", 1.0f, 0.0f},
        {"leftwards", -1.0f, 0.0f},
        {"upwards", 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(physics.Allocate(kW, kH, true));
        float cx = c.dx < 0 ? 36.0f : (c.dx > 0 ? 12.0f : 24.0f);
        float cy = c.dy > 0 ? 10.0f : 16.0f;
        const int frames = 10;
        for (int i = 0; i < frames; ++i) Step(cx + c.dx * i, cy + c.dy * i);
        cx += c.dx * (frames - 1);
        cy += c.dy * (frames - 1);
        // True speed in uv per second along the motion.
        const float speed = c.dx != 0 ? std::fabs(c.dx) / kW / kDt : std::fabs(c.dy) / kH / kDt;
        const float ux = c.dx != 0 ? (c.dx > 0 ? 1.0f : -1.0f) : 0.0f;
        const float uy = c.dy != 0 ? 1.0f : 0.0f;
        const Field f = Phys();
        const int edges[2][2] = {
            {int(std::floor(cx + ux * (kRadius + 0.5f))), int(std::floor(cy + uy * (kRadius + 0.5f)))},
            {int(std::floor(cx - ux * (kRadius + 0.5f))), int(std::floor(cy - uy * (kRadius + 0.5f)))},
        };
        for (const auto& e : edges) {
            SCOPED_TRACE(::testing::Message() << "edge texel " << e[0] << "," << e[1]);
            const float along = f.At(e[0], e[1], 0) * ux + f.At(e[0], e[1], 1) * uy;
            const float across = f.At(e[0], e[1], 0) * uy - f.At(e[0], e[1], 1) * ux;
            EXPECT_GT(along, 0.5f * speed);
            EXPECT_LT(along, 2.0f * speed);
            EXPECT_LT(std::fabs(across), 0.25f * speed);
        }
    }
}

TEST_F(PhysicsFieldTest, WarmUpFramesWriteZerosButRecordTheMask) {
    EXPECT_EQ(physics.Warm(), 2);
    Field cleared = Phys();
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(cleared.MaxAbs(ch), 0.0f) << "cleared on allocation";
    for (int i = 0; i < 2; ++i) {
        Step(14.0f + i, 16.0f);
        const Field f = Phys();
        for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(f.MaxAbs(ch), 0.0f) << "warm-up frame " << i << " channel " << ch;
        const Field v = Spring();
        const Field m = fieldtest::Read(mask.Texture());
        ASSERT_EQ(v.MaxAbs(0), 0.0f);
        ASSERT_EQ(v.MaxAbs(1), 0.0f);
        for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 3) {
                ASSERT_NEAR(v.At(x, y, 2), m.At(x, y, 1), 1e-3) << "soft mask recorded";
                ASSERT_NEAR(v.At(x, y, 3), m.At(x, y, 3), 1e-3) << "luma recorded";
            }
    }
    ASSERT_EQ(physics.Warm(), 0);
    Step(16.0f, 16.0f);
    EXPECT_GT(Phys().At(24, 16, 0), 0.3f) << "the third frame measures against the second";
}

TEST_F(PhysicsFieldTest, StillPictureGivesNoVelocityAndNoDisplacement) {
    for (int i = 0; i < 30; ++i) Step(24.0f, 16.0f);
    const Field f = Phys();
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(f.MaxAbs(ch), 0.0f) << "channel " << ch;
    const Field v = Spring();
    EXPECT_EQ(v.MaxAbs(0), 0.0f);
    EXPECT_EQ(v.MaxAbs(1), 0.0f);
}

TEST_F(PhysicsFieldTest, DisplacementSwingsAndDiesOutAfterTheBodyStops) {
    float cx = 12.0f;
    for (int i = 0; i < 14; ++i, cx += 1.0f) Step(cx, 16.0f);
    cx -= 1.0f;
    const int px = int(cx), py = 16;  // the disc centre, where the swing is largest
    // Follow the displacement at the centre for 2.5 s of a still picture; cut it into
    // half-swings at its sign changes and keep each half-swing's peak.
    std::vector<int> crossings;
    std::vector<float> peaks;
    float last = 0.0f, peak = 0.0f;
    Field f;
    for (int i = 0; i < 150; ++i) {
        Step(cx, 16.0f);
        f = Phys();
        const float d = f.At(px, py, 2);
        if (std::fabs(d) < 2e-5f) continue;  // at rest within half-float noise
        if (last != 0.0f && (d > 0) != (last > 0)) {
            crossings.push_back(i);
            peaks.push_back(peak);
            peak = 0.0f;
        }
        peak = std::max(peak, std::fabs(d));
        last = d;
    }
    // peaks[0] is the part of a swing that was under way when the body stopped.
    ASSERT_GE(crossings.size(), 4u) << "the displacement overshoots and swings back";
    EXPECT_GT(peaks[1], 0.01f);
    // A damping ratio of 0.35 leaves about 0.31 of each half-swing for the next.
    for (size_t k = 2; k < 4; ++k) EXPECT_LT(peaks[k], 0.6f * peaks[k - 1]) << "half-swing " << k << " is damped";
    // Half a period of the 1.6 Hz spring is about 0.33 s (20 frames).
    const int halfPeriod = crossings[2] - crossings[1];
    EXPECT_GE(halfPeriod, 12);
    EXPECT_LE(halfPeriod, 30);
    // After 2.5 s everything has settled.
    EXPECT_LT(std::max(f.MaxAbs(2), f.MaxAbs(3)), 1e-3f);
    EXPECT_LT(std::max(f.MaxAbs(0), f.MaxAbs(1)), 1e-3f);
}

// The spring is driven against the body's acceleration: while the disc starts, the
// displacement at its centre points against the motion (the picture lags), and after it
// stops the displacement swings along the motion (the picture overshoots).
TEST_F(PhysicsFieldTest, DisplacementLagsAStartAndSwingsPastAStop) {
    for (float direction : {1.0f, -1.0f}) {
        SCOPED_TRACE(direction > 0 ? "rightwards" : "leftwards");
        ASSERT_TRUE(physics.Allocate(kW, kH, true));
        float cx = 24.0f - 6.0f * direction;
        for (int i = 0; i < 3; ++i) Step(cx, 16.0f);  // warm-up and a still frame
        float lagWhileStarting = 0.0f, aheadWhileStarting = 0.0f;
        for (int i = 0; i < 4; ++i) {
            cx += direction;
            Step(cx, 16.0f);
            const float along = Phys().At(int(cx), 16, 2) * direction;
            lagWhileStarting = std::min(lagWhileStarting, along);
            aheadWhileStarting = std::max(aheadWhileStarting, along);
        }
        EXPECT_LT(lagWhileStarting, -0.01f);
        EXPECT_LT(aheadWhileStarting, 0.002f);
        for (int i = 0; i < 8; ++i) {
            cx += direction;
            Step(cx, 16.0f);
        }
        // Still behind on the first frame after the stop, then past it.
        Step(cx, 16.0f);
        const float atStop = Phys().At(int(cx), 16, 2) * direction;
        float swingAfterStop = 0.0f;
        for (int i = 0; i < 9; ++i) {
            Step(cx, 16.0f);
            swingAfterStop = std::max(swingAfterStop, Phys().At(int(cx), 16, 2) * direction);
        }
        EXPECT_LT(atStop, -0.01f);
        EXPECT_GT(swingAfterStop, 0.02f);
    }
}

TEST_F(PhysicsFieldTest, InertiaZeroLeavesTheSpringUnexcited) {
    for (float inertia : {0.0f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "Inertia " << inertia);
        ASSERT_TRUE(physics.Allocate(kW, kH, true));
        float swing = 0.0f, spring = 0.0f, speed = 0.0f;
        for (int i = 0; i < 14; ++i) {
            Step(12.0f + i, 16.0f, inertia);
            const Field f = Phys(), v = Spring();
            swing = std::max({swing, f.MaxAbs(2), f.MaxAbs(3)});
            spring = std::max({spring, v.MaxAbs(0), v.MaxAbs(1)});
            speed = std::max(speed, f.MaxAbs(0));
        }
        EXPECT_GT(speed, 0.5f) << "the body moves in both cases";
        if (inertia == 0.0f) {
            EXPECT_EQ(swing, 0.0f);
            EXPECT_EQ(spring, 0.0f);
        } else {
            EXPECT_GT(swing, 0.02f);
        }
    }
}

TEST_F(PhysicsFieldTest, GuardsBoundVelocityAndDisplacement) {
    // The disc jumps 5 texels a frame (6.25 uv/s) and back; Inertia far above its range
    // drives the spring as hard as the acceleration clamp allows.
    float maxVel = 0.0f, maxSwing = 0.0f;
    for (int i = 0; i < 24; ++i) {
        const float cx = 10.0f + 5.0f * (i % 12 < 6 ? i % 12 : 12 - i % 12);
        Step(cx, 16.0f, 10.0f);
        const Field f = Phys();
        maxVel = std::max({maxVel, f.MaxAbs(0), f.MaxAbs(1)});
        maxSwing = std::max({maxSwing, f.MaxAbs(2), f.MaxAbs(3)});
        ASSERT_LE(f.MaxAbs(0), 4.0f);
        ASSERT_LE(f.MaxAbs(1), 4.0f);
        ASSERT_LE(f.MaxAbs(2), 0.08f + 1e-4f);  // 0.08 as the nearest half float
        ASSERT_LE(f.MaxAbs(3), 0.08f + 1e-4f);
    }
    EXPECT_GT(maxVel, 1.5f) << "fast motion is measured";
    EXPECT_GT(maxSwing, 0.0795f) << "the displacement reaches its bound";
}

TEST_F(PhysicsFieldTest, InertiaLowPassFiltersTheNewestDisplacement) {
    EXPECT_TRUE(physics.HasInertiaTarget());
    for (int i = 0; i < 12; ++i) Step(12.0f + i, 16.0f);
    ASSERT_TRUE(physics.RunInertiaFilter(frame, 0.75f));
    const Field low = fieldtest::Read(physics.InertiaTexture());

    fields::InertiaFilter reference;
    ASSERT_TRUE(reference.Compile());
    ASSERT_TRUE(reference.Allocate(kW, kH));
    ASSERT_TRUE(reference.Run(fieldtest::Quad(), physics.Texture(), 0.75f));
    const Field expected = fieldtest::Read(reference.Texture());
    reference.Release();
    EXPECT_GT(low.MaxAbs(0), 0.005f);
    for (size_t i = 0; i < low.rgba.size(); ++i) ASSERT_EQ(low.rgba[i], expected.rgba[i]) << i;

    fields::PhysicsField plain;
    ASSERT_TRUE(plain.Compile(false));
    ASSERT_TRUE(plain.Allocate(kW, kH, false));
    EXPECT_FALSE(plain.HasInertiaTarget());
    EXPECT_FALSE(plain.RunInertiaFilter(frame, 1.0f));
    plain.Release();
}

// Reading the per-texel differences instead of the signal changes only float rounding:
// one step from the same state, for every frame of a disc swinging across the whole
// field (edges included), gives every field and spring value within 1e-4 of the direct
// pass (or within the one half-float step the RGBA16F targets round to).
TEST_F(PhysicsFieldTest, StepFromDifferencesMatchesTheDirectStep) {
    fields::PhysicsField fast;
    ASSERT_TRUE(fast.Compile(true));
    ASSERT_TRUE(fast.Allocate(kW, kH, true));
    float largest = 0.0f;
    int fastSteps = 0;
    long halfStepOnly = 0, compared = 0;
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        const float t = float(i) / 24.0f;
        const float cx = 24.0f + 22.0f * std::sin(6.2831853f * t), cy = 16.0f + 12.0f * std::sin(4.0f * t);
        ASSERT_TRUE(fast.CopyStateForTesting(physics));
        Step(cx, cy);
        ASSERT_TRUE(fast.Run(frame, mask.Texture(), kDt, 1.0f, true, true));
        fastSteps += fast.ReadDifferencesLastRun() ? 1 : 0;
        const Field want[2] = {Phys(), Spring()};
        const Field got[2] = {fieldtest::Read(fast.Texture()), fieldtest::Read(fast.SpringTexture())};
        for (int k = 0; k < 2; ++k)
            for (size_t n = 0; n < want[k].rgba.size(); ++n) {
                const float d = std::fabs(got[k].rgba[n] - want[k].rgba[n]);
                // One step of a half float near the value.
                const float halfStep = std::ldexp(1.0f, std::ilogb(std::max(std::fabs(want[k].rgba[n]), 6.1e-5f)) - 10);
                if (d > 1e-4f && d > halfStep)
                    ADD_FAILURE() << (k ? "spring" : "field") << " texel " << n / 4 % kW << "," << n / 4 / kW
                                  << " channel " << n % 4 << ": " << got[k].rgba[n] << " against " << want[k].rgba[n];
                largest = std::max(largest, d);
                halfStepOnly += d > 1e-4f ? 1 : 0;
                compared += 1;
            }
        if (HasFailure()) break;
    }
    EXPECT_EQ(fastSteps, 24) << "the differences must have been read";
    EXPECT_GT(Phys().MaxAbs(0), 0.0f) << "the clip must move";
    RecordProperty("largest_difference", std::to_string(largest));
    std::printf("largest difference %g; %ld of %ld values beyond 1e-4, each by one half-float step\n", largest,
                halfStepOnly, compared);
    fast.Release();
}

// The main-pass variants read the displacement from its two-channel copy: every texel
// must carry the physics field's ba bit for bit.
TEST_F(PhysicsFieldTest, DisplacementCopyCarriesTheDisplacementBitForBit) {
    for (int i = 0; i < 12; ++i) Step(12.0f + 2.0f * float(i), 10.0f + 1.5f * float(i));
    ASSERT_TRUE(physics.CopyDisplacement(frame));
    const Field phys = Phys();
    const Field copy = fieldtest::Read(physics.DisplacementTexture());
    ASSERT_EQ(copy.width, phys.width);
    ASSERT_EQ(copy.height, phys.height);
    EXPECT_GT(phys.MaxAbs(2), 0.001f) << "the spring must swing";
    EXPECT_GT(phys.MaxAbs(3), 0.001f) << "the spring must swing";
    for (int y = 0; y < phys.height; ++y)
        for (int x = 0; x < phys.width; ++x) {
            ASSERT_EQ(copy.At(x, y, 0), phys.At(x, y, 2)) << x << "," << y;
            ASSERT_EQ(copy.At(x, y, 1), phys.At(x, y, 3)) << x << "," << y;
        }
}

TEST_F(PhysicsFieldTest, LeavesGlStateCleanAndReleasesEverything) {
    Step(20.0f, 16.0f);  // makes the fixture's input texture before the snapshot
    fields::PhysicsField own;
    fieldtest::LiveNames names;
    ASSERT_TRUE(own.Compile(true));
    ASSERT_TRUE(own.Allocate(kW, kH, true));
    {
        fieldtest::StateProbe probe;
        ASSERT_TRUE(own.Run(frame, mask.Texture(), kDt, 1.0f));
        probe.Check();
        ASSERT_TRUE(own.Run(frame, mask.Texture(), kDt, 1.0f, true, true));
        EXPECT_TRUE(own.ReadDifferencesLastRun());
        probe.Check();
        ASSERT_TRUE(own.RunInertiaFilter(frame, 1.0f));
        probe.Check();
        ASSERT_TRUE(own.CopyDisplacement(frame));
        probe.Check();
    }
    own.Release();
    EXPECT_FALSE(own.HasTargets());
    EXPECT_FALSE(own.HasInertiaTarget());
    names.ExpectNoNewNames();
    EXPECT_FALSE(own.Run(frame, mask.Texture(), kDt, 1.0f));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
