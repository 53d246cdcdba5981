// The frame's shortcuts against its faithful paths: a moving clip rendered through both
// must give the same bytes in every frame, with the features on, off and switched while
// the clip runs. The debris clips run twice: with the binned debris render, which gives the
// same bytes, and with the layered one, whose half-float layers keep every byte within one
// step of the faithful frame while every other shortcut of those frames stays exact.
#include "framework/fx_base.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ClipEvent;
using testsupport::PluginLibrary;
using testsupport::Setting;

// The debris render pass the fast instance draws with.
enum class DebrisRender { kBinned, kLayered };

struct ClipCase {
    const char* name;
    int width, height, frames;
    std::vector<Setting> settings;
    std::vector<ClipEvent> events;
    DebrisRender debris = DebrisRender::kBinned;
};

const std::vector<Setting> kEveryFeature = {
    {"Studio_3D", 1.f}, {"Volume_3D", 0.7f}, {"Motion_Mode", 1.f}, {"Scope", 1.f}};

std::vector<ClipCase> Cases() {
    return {
        {"defaults", 64, 36, 8, {}, {}},
        {"Studio_3D", 64, 36, 6, {{"Studio_3D", 1.f}}, {}},
        {"motion reveal", 64, 36, 8, {{"Motion_Mode", 1.f}, {"Motion", 0.8f}}, {}},
        {"Inertia 0", 64, 36, 6, {{"Inertia", 0.f}}, {}},
        {"every feature", 64, 36, 6, kEveryFeature, {}},
        {"every feature, half scale", 64, 36, 8, [] {
             auto s = kEveryFeature;
             s.push_back({"Render_Scale", 3.f});
             return s;
         }(), {}},
        // Features switched on and off while the clip runs: each frame draws with the
        // variant of that frame, and the passes' warm-ups restart as on the full path.
        {"switches", 64, 36, 10, {},
         {{2, {{"Studio_3D", 0.6f}}},
          {3, {{"Volume_3D", 0.4f}}},
          {4, {{"Motion_Mode", 1.f}, {"Inertia", 0.f}}},
          {5, {{"Volume_3D", 0.f}}},
          {6, {{"Studio_3D", 0.001f}, {"Inertia", 1.5f}}},
          {8, {{"Motion", 0.f}, {"Scope", 1.f}}}}},
        // The debris reads the motion field; its picture target is drawn without a clear.
        {"debris", 64, 36, 10, {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", 2.f}}, {}},
        {"debris at half scale", 64, 36, 8, {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", 9.f}, {"Render_Scale", 3.f}}, {}},
        {"debris, layered", 64, 36, 10, {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", 2.f}}, {}, DebrisRender::kLayered},
        {"debris at half scale, layered", 64, 36, 8,
         {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", 9.f}, {"Render_Scale", 3.f}}, {}, DebrisRender::kLayered},
        // At a full HD size too: the two-pass reveal reads each pixel's test where the
        // one-pass form samples its neighbours, so the positions must land on the same
        // texels across a wide texture; the lean studio relief skips its rim tube, tint
        // and shadow reads over large areas.
        {"every feature, 1920x1080", 1920, 1080, 6, kEveryFeature, {}},
        {"motion reveal, most sensitive, 1920x1080", 1920, 1080, 5,
         {{"Motion_Mode", 1.f}, {"Motion", 1.f}, {"Motion_Sens", 1.f}}, {}},
        // Above four million render pixels the displacement comes from the per-frame
        // low-pass: the variant that reads only that field.
        {"big output", 2688, 1512, 3, {{"Render_Scale", 1.f}}, {}},
    };
}

class FastPaths : public ::testing::TestWithParam<ClipCase> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(FastPaths, DrawTheSameBytesAsTheFaithfulPaths) {
    const ClipCase& c = GetParam();
    const bool layered = c.debris == DebrisRender::kLayered;
    auto chooseDebrisRender = [&](int, FFInstanceID, FFInstanceID fast) {
        testsupport::FrameworkOf(fast)->DebrisForTesting().UseBinnedRenderForTesting(!layered);
    };
    const auto r = testsupport::CompareFaithfulAndFast(plugin, c.width, c.height, c.frames, c.settings, c.events,
                                                       chooseDebrisRender);
    EXPECT_FALSE(r.processFailed);
    EXPECT_EQ(r.frames, c.frames);
    if (layered) {
        EXPECT_LE(r.largestByteDifference, 1) << r.differingBytes << " bytes differ";
    } else {
        EXPECT_EQ(r.firstDifferentFrame, -1) << r.differingBytes << " bytes differ, by up to "
                                             << r.largestByteDifference;
    }
    EXPECT_EQ(r.fieldFramesDifferent, 0) << "the physics field must be the same to the bit";
    // Otherwise the comparison would prove nothing.
    EXPECT_EQ(r.fastVariantFrames, c.frames) << "the fast instance must draw with main-program variants";
    EXPECT_EQ(r.faithfulVariantFrames, 0);
}

// With the host's blending on, leaving out the clears of the targets the main pass draws
// over must still give the faithful bytes: those targets are drawn with blending off.
class HostBlending : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_F(HostBlending, KeepsTheClearsTheBlendingCanSee) {
    auto enableBlending = [](int, FFInstanceID, FFInstanceID) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    };
    const auto r = testsupport::CompareFaithfulAndFast(plugin, 64, 36, 4, {{"Render_Scale", 3.f}}, {}, enableBlending);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(r.processFailed);
    EXPECT_EQ(r.firstDifferentFrame, -1) << r.differingBytes << " bytes differ, by up to "
                                         << r.largestByteDifference;
}

INSTANTIATE_TEST_SUITE_P(Clips, FastPaths, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
