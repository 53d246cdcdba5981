// Edge smoothing through the frame pipeline: values outside 0 … 1 act as the nearest end
// of the range, and a subject that leaves the picture fades out completely, down to
// exactly 0, however slow the smoothing.
#include "framework/fx_base.h"
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kW = 64, kH = 16;  // wide, so the 480-texel-wide fields stay short

class EdgeSmoothingRange : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }

    // Every output of a subject that is there for `present` frames and then gone for
    // `absent` frames, with Scope "Person" and the given Edge_Smooth.
    std::vector<std::vector<float>> SubjectLeaves(float edgeSmooth, float motionMode, int present, int absent) {
        HostTarget target(kW, kH, GL_RGBA32F);
        target.Bind();
        FFInstanceID inst = plugin.Instantiate(kW, kH);
        EXPECT_NE(inst, nullptr);
        std::vector<std::vector<float>> outputs;
        if (!inst) return outputs;
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Inertia", 0.f);
        plugin.SetParamByName(inst, "Motion_Mode", motionMode);
        plugin.SetParamByName(inst, "Edge_Smooth", edgeSmooth);
        for (int f = 0; f < present + absent; ++f) {
            HostTexture input(kW, kH, testsupport::KeyedSubject(kW, kH, f, f < present));
            target.Clear(0, 0, 0, 0);
            plugin.SetTime(inst, f / 60.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            outputs.push_back(target.Read());
        }
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        return outputs;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

struct OutOfRangeCase {
    float edgeSmooth;
    float actsAs;
};

TEST_F(EdgeSmoothingRange, ValuesOutsideTheRangeActAsTheNearestEnd) {
    // Motion reveal on keeps the edge stabilisation running even at Edge_Smooth 0.
    for (const OutOfRangeCase& c : {OutOfRangeCase{-0.5f, 0.f}, OutOfRangeCase{1.5f, 1.f}}) {
        SCOPED_TRACE(testing::Message() << "Edge_Smooth " << c.edgeSmooth);
        const auto expected = SubjectLeaves(c.actsAs, 1.f, 6, 12);
        const auto got = SubjectLeaves(c.edgeSmooth, 1.f, 6, 12);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t f = 0; f < got.size(); ++f) {
            float worst = 0.f;
            for (size_t i = 0; i < got[f].size(); ++i) worst = std::fmax(worst, std::fabs(got[f][i] - expected[f][i]));
            EXPECT_EQ(worst, 0.f) << "frame " << f;
        }
    }
}

TEST_F(EdgeSmoothingRange, AVanishedSubjectFadesToExactlyNothing) {
    // The stabilised input is stored with 8 bits; slow easing must still reach 0.
    constexpr int kFramesToFade = 30;
    for (float edgeSmooth : {0.8f, 1.f}) {
        SCOPED_TRACE(testing::Message() << "Edge_Smooth " << edgeSmooth);
        const auto outputs = SubjectLeaves(edgeSmooth, 0.f, 6, kFramesToFade);
        const auto& last = outputs.back();
        int lit = 0;
        float most = 0.f;
        for (size_t i = 3; i < last.size(); i += 4)
            if (last[i] != 0.f) {
                ++lit;
                most = std::fmax(most, last[i]);
            }
        EXPECT_EQ(lit, 0) << "pixels still drawn, alpha up to " << most * 255.f << "/255";
    }
}

}  // namespace
