// The field stage's shortcuts against its faithful passes, through the whole plugin on a
// moving clip: the whole-frame mask blurred with one read per texel (Scope "Full Frame") and the
// mask and motion field drawn from one read of the picture. Both promise the same bits, so
// every frame's picture, mask field, motion field and physics field must be identical,
// at a small size and at 720p, with the mask source switched while the clip runs.
#include "framework/fx_base.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using testsupport::ClipEvent;
using testsupport::PluginLibrary;
using testsupport::Setting;

struct ShortcutCase {
    const char* name;
    int width, height, frames;
    std::vector<Setting> settings;
    std::vector<ClipEvent> events;
    bool wholeFrame;  // whether the one-read blurs may run (Scope "Full Frame" all along)
};

std::vector<ShortcutCase> Cases() {
    return {
        {"full frame", 64, 36, 8, {{"Scope", 0.f}}, {}, true},
        {"person, alpha", 64, 36, 8, {{"Scope", 1.f}}, {}, false},
        {"person, luma key", 64, 36, 6, {{"Scope", 1.f}, {"Mask_Source", 1.f}, {"Luma_Key", 0.3f}}, {}, false},
        // The scope switched while the clip runs: the blurs come back for the person's mask
        // and go again.
        {"scope switches", 64, 36, 10, {{"Scope", 0.f}},
         {{3, {{"Scope", 1.f}}}, {6, {{"Scope", 0.f}, {"Motion_Sens", 1.f}}}}, false},
        {"full frame, 1280x720", 1280, 720, 4, {{"Scope", 0.f}}, {}, true},
        {"person, 1280x720", 1280, 720, 4, {{"Scope", 1.f}}, {}, false},
    };
}

class FieldShortcuts : public ::testing::TestWithParam<ShortcutCase> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(FieldShortcuts, GiveTheSameBitsAsTheFaithfulPasses) {
    const ShortcutCase& c = GetParam();
    const auto r = testsupport::CompareFaithfulAndFast(plugin, c.width, c.height, c.frames, c.settings, c.events);
    EXPECT_FALSE(r.processFailed);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_EQ(r.firstDifferentFrame, -1) << r.differingBytes << " bytes differ, by up to " << r.largestByteDifference;
    EXPECT_EQ(r.maskFramesDifferent, 0) << "the mask field must be the same to the bit";
    EXPECT_EQ(r.motionFramesDifferent, 0) << "the motion field must be the same to the bit";
    EXPECT_EQ(r.fieldFramesDifferent, 0) << "the physics field must be the same to the bit";
    // Otherwise the comparison would prove nothing. The programs build alongside the first
    // frames, so the first frame may still take the passes.
    EXPECT_GE(r.fastMaskAndMotionFrames, c.frames - 1) << "the mask and motion must be drawn in one draw";
    if (c.wholeFrame) {
        EXPECT_GE(r.fastWholeFrameBlurFrames, c.frames - 1) << "the whole-frame mask must take the one-read blurs";
    } else {
        EXPECT_LT(r.fastWholeFrameBlurFrames, c.frames) << "the person's mask needs its full blurs";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FieldShortcuts, ::testing::ValuesIn(Cases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
