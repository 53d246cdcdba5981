// Every picture the plugin hands the host is valid premultiplied colour: no channel above
// its alpha, nothing outside 0 … 1, no NaN, whatever the wrapper steps did and whatever
// values a host sends (hosts store parameter values unclamped). And no GL error is left
// pending after any of it.
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kW = 64, kH = 16;  // wide, so the 480-texel-wide fields stay short
constexpr float kFloatTolerance = 1e-5f;  // the host target is float: exact guards show exactly

class OutputGuard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }

    // Renders `frames` frames of the moving keyed subject with the given settings (on top
    // of Scope "Person") into a float host target, checking every output. Answers the
    // last picture.
    std::vector<float> Render(const std::vector<std::pair<std::string, float>>& settings, int frames,
                              int firstFrame = 0) {
        HostTarget target(kW, kH, GL_RGBA32F);
        target.Bind();
        FFInstanceID inst = plugin.Instantiate(kW, kH);
        EXPECT_NE(inst, nullptr);
        if (!inst) return {};
        plugin.SetParamByName(inst, "Scope", 1.f);
        for (const auto& s : settings) plugin.SetParamByName(inst, s.first, s.second);
        std::vector<float> out;
        for (int f = firstFrame; f < firstFrame + frames; ++f) {
            HostTexture input(kW, kH, testsupport::KeyedSubject(kW, kH, f));
            target.Clear(0, 0, 0, 0);
            plugin.SetTime(inst, f / 60.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS) << "frame " << f;
            out = target.Read();
            const std::string bad = testsupport::InvalidPremultiplied(out, kW, kFloatTolerance);
            EXPECT_TRUE(bad.empty()) << "frame " << f << ": " << bad;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f;
        }
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        return out;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

// The studio relighting runs after the effect's own guard; the wrapper guards once more.
TEST_F(OutputGuard, StudioReliefOverASoftKeyedEdgeKeepsColourWithinAlpha) {
    for (float studio : {0.5f, 1.f}) {
        SCOPED_TRACE(testing::Message() << "Studio_3D " << studio);
        Render({{"Studio_3D", studio}}, 6);
    }
}

// Motion far above its range reveals like Motion 1, not beyond it.
TEST_F(OutputGuard, MotionAboveItsRangeRevealsLikeItsMaximum) {
    const auto reference = Render({{"Motion_Mode", 1.f}, {"Motion", 1.f}, {"Inertia", 0.f}}, 8);
    for (float motion : {1.5f, 1e30f}) {
        SCOPED_TRACE(testing::Message() << "Motion " << motion);
        const auto out = Render({{"Motion_Mode", 1.f}, {"Motion", motion}, {"Inertia", 0.f}}, 8);
        ASSERT_EQ(out.size(), reference.size());
        float worst = 0.f;
        for (size_t i = 0; i < out.size(); ++i) worst = std::fmax(worst, std::fabs(out[i] - reference[i]));
        EXPECT_LE(worst, 1e-6f);
    }
}

// Every parameter at its minimum, its maximum, below the minimum and above the maximum, one
// at a time and all together.
TEST_F(OutputGuard, SweepOfEveryParameterBeyondItsRangeGivesValidPictures) {
    const FFUInt32 count = plugin.ParamCount();
    ASSERT_EQ(count, 21u);
    std::vector<std::string> names;
    std::vector<RangeStruct> ranges;
    for (FFUInt32 i = 0; i < count; ++i) {
        names.push_back(plugin.ParamName(i));
        GetRangeStruct range{i, {0, 0}};
        ASSERT_EQ(plugin.CallPtr(FF_GET_RANGE, &range).UIntValue, FF_SUCCESS);
        ranges.push_back(range.range);
    }
    struct Point {
        const char* name;
        float (*value)(const RangeStruct&);
        bool oneAtATime;
    };
    const Point points[] = {
        {"min", [](const RangeStruct& r) { return r.min; }, true},
        {"max", [](const RangeStruct& r) { return r.max; }, true},
        {"below min", [](const RangeStruct& r) { return r.min - 1.f; }, true},
        {"above max", [](const RangeStruct& r) { return r.max + 1.f; }, true},
        {"far below", [](const RangeStruct&) { return -1e30f; }, false},
        {"far above", [](const RangeStruct&) { return 1e30f; }, false},
    };
    // One at a time over a busy set-up, so that the wrapper steps the value feeds all run:
    // motion reveal (past its warm-up by the third frame), studio relief and inertia.
    const std::vector<std::pair<std::string, float>> busy = {{"Motion_Mode", 1.f}, {"Studio_3D", 0.6f}};
    for (const Point& point : points) {
        std::vector<std::pair<std::string, float>> all;
        for (FFUInt32 i = 0; i < count; ++i) {
            const float v = point.value(ranges[i]);
            all.emplace_back(names[i], v);
            if (point.oneAtATime) {
                SCOPED_TRACE(names[i] + " " + point.name + " = " + std::to_string(v));
                auto settings = busy;
                settings.emplace_back(names[i], v);
                Render(settings, 3, int(i));
            }
        }
        SCOPED_TRACE(std::string("all at ") + point.name);
        Render(all, 4);
    }
}

}  // namespace
