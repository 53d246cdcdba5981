// The analysis fields as the frame pipeline wires them into the main pass: motion reveal
// shows the effect only where the picture moves, and the body's inertia displaces the
// picture after a movement.
#include "framework/fx_base.h"
#include "tests/support/egl_context.h"
#include "tests/support/grade_reference.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kW = 64, kH = 16;  // wide, so the 480-texel fields stay short

float Q(float v) { return std::round(v * 255.f) / 255.f; }

// A dark opaque picture with a bright square whose left edge is at x0.
std::vector<float> SquareAt(int x0, float background = 0.2f) {
    auto p = testsupport::SolidPixels(kW, kH, background, background, background, 1.f);
    for (int y = 5; y < 11; ++y)
        for (int x = x0; x < x0 + 6 && x < kW; ++x)
            for (int c = 0; c < 3; ++c) p[(size_t(y) * kW + x) * 4 + size_t(c)] = 1.f;
    return p;
}

const float* Pixel(const std::vector<float>& px, int x, int y) { return &px[(size_t(y) * kW + x) * 4]; }

class FieldWiring : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_F(FieldWiring, MotionRevealShowsTheGradeOnlyWhereThePictureMoves) {
    HostTarget target(kW, kH);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(kW, kH);
    ASSERT_NE(inst, nullptr);
    plugin.SetParamByName(inst, "Render_Scale", 1.f);
    plugin.SetParamByName(inst, "Motion_Mode", 1.f);
    plugin.SetParamByName(inst, "Motion", 1.f);

    const auto greyGraded = testsupport::GradeReference({Q(0.2f), Q(0.2f), Q(0.2f), 1.f});
    std::vector<float> out;
    int x0 = 4;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame >= 3) x0 += 4;  // still for three frames, then moving
        HostTexture input(kW, kH, SquareAt(x0));
        plugin.SetTime(inst, frame / 30.0);
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        out = target.Read();
        if (frame == 2) {
            // Nothing has moved yet: the input comes through untouched, square included.
            EXPECT_NEAR(Pixel(out, 40, 8)[0], Q(0.2f), 1.5f / 255.f);
            EXPECT_NEAR(Pixel(out, 6, 8)[2], 1.f, 1.5f / 255.f);
        }
    }
    // The square moved: it carries the grade (white gets a warm cast), the still
    // background far away does not.
    const auto whiteGraded = testsupport::GradeReference({1.f, 1.f, 1.f, 1.f});
    EXPECT_NEAR(Pixel(out, x0 + 3, 8)[2], whiteGraded[2], 3.f / 255.f);
    EXPECT_LT(whiteGraded[2], 0.96f);
    EXPECT_NEAR(Pixel(out, 60, 1)[0], Q(0.2f), 1.5f / 255.f);
    EXPECT_GT(std::fabs(greyGraded[0] - Q(0.2f)), 5.f / 255.f) << "grade and input must differ for the test to mean anything";

    // With Motion_Mode at "No Motion" the grade shows everywhere again.
    plugin.SetParamByName(inst, "Motion_Mode", 0.f);
    HostTexture input(kW, kH, SquareAt(x0));
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    out = target.Read();
    EXPECT_NEAR(Pixel(out, 60, 1)[0], greyGraded[0], 1.5f / 255.f);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(FieldWiring, InertiaDisplacesThePictureAfterAMovementOnlyWhenOn) {
    HostTarget target(kW, kH);
    target.Bind();
    float maxDeviation[2] = {0, 0};
    for (int inertiaOn = 0; inertiaOn < 2; ++inertiaOn) {
        FFInstanceID inst = plugin.Instantiate(kW, kH);
        ASSERT_NE(inst, nullptr);
        plugin.SetParamByName(inst, "Render_Scale", 1.f);
        plugin.SetParamByName(inst, "Inertia", inertiaOn ? 2.f : 0.f);
        int x0 = 2;
        for (int frame = 0; frame < 24; ++frame) {
            if (frame >= 3 && frame < 14) x0 += 4;  // moves fast, then stops
            const auto picture = SquareAt(x0);
            HostTexture input(kW, kH, picture);
            plugin.SetTime(inst, frame / 30.0);
            ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            if (frame < 14) continue;
            const auto out = target.Read();
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const float* in = Pixel(picture, x, y);
                    const auto expected = testsupport::GradeReference({Q(in[0]), Q(in[1]), Q(in[2]), Q(in[3])});
                    maxDeviation[inertiaOn] = std::fmax(maxDeviation[inertiaOn], std::fabs(Pixel(out, x, y)[0] - expected[0]));
                }
        }
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    }
    EXPECT_LE(maxDeviation[0], 1.5f / 255.f) << "Inertia 0 must sample exactly where the picture is";
    EXPECT_GT(maxDeviation[1], 0.1f) << "a stopping body must swing the picture";
}

}  // namespace
