// Motion reveal switched off and on again starts from a clean trail: the picture is the
// one of an instance that never had reveal on, not where the subject was before the pause.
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
constexpr int kStillFrame = 9;   // the still picture: the subject where it stops

class RevealRestart : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }

    FFInstanceID NewInstance(float motionMode) {
        FFInstanceID inst = plugin.Instantiate(kW, kH);
        EXPECT_NE(inst, nullptr);
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Inertia", 0.f);
        plugin.SetParamByName(inst, "Motion_Mode", motionMode);
        return inst;
    }
    std::vector<float> Frame(FFInstanceID inst, const HostTarget& target, int pictureFrame, double seconds) {
        HostTexture input(kW, kH, testsupport::KeyedSubject(kW, kH, pictureFrame));
        target.Clear(0, 0, 0, 0);
        plugin.SetTime(inst, seconds);
        EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        return target.Read();
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_F(RevealRestart, SwitchingRevealOnAgainShowsNoOldTrail) {
    HostTarget target(kW, kH, GL_RGBA32F);
    target.Bind();
    // Both see the same frames; only `paused` has reveal on while the subject moves.
    FFInstanceID paused = NewInstance(1.f);
    FFInstanceID never = NewInstance(0.f);
    double t = 0.0;
    // The subject moves, and leaves a trail in `paused` ...
    for (int f = 0; f <= kStillFrame; ++f, t += 1.0 / 60.0)
        for (FFInstanceID inst : {paused, never}) Frame(inst, target, f, t);
    // ... then stands still for a second with reveal off ...
    plugin.SetParamByName(paused, "Motion_Mode", 0.f);
    for (int f = 0; f < 15; ++f, t += 1.0 / 15.0)
        for (FFInstanceID inst : {paused, never}) Frame(inst, target, kStillFrame, t);
    // ... and reveal comes on in both.
    plugin.SetParamByName(paused, "Motion_Mode", 1.f);
    plugin.SetParamByName(never, "Motion_Mode", 1.f);
    for (int f = 0; f < 8; ++f, t += 1.0 / 60.0) {
        const auto resumed = Frame(paused, target, kStillFrame, t);
        const auto clean = Frame(never, target, kStillFrame, t);
        float worst = 0.f;
        for (size_t i = 0; i < clean.size(); ++i) worst = std::fmax(worst, std::fabs(resumed[i] - clean[i]));
        EXPECT_EQ(worst, 0.f) << "frame " << f << " after reveal came back";
    }
    EXPECT_EQ(plugin.Deinstantiate(paused), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(never), FF_SUCCESS);
}

}  // namespace
