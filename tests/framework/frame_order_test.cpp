// The frame steadies the input's alpha edges before anything analyses it: the subject mask
// is built from the edge-stabilised picture, not from the host's raw input.
#include "framework/fx_base.h"
#include "tests/fields/field_test_util.h"
#include "tests/support/egl_context.h"
#include "tests/support/glsl_twins.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;
using testsupport::Smoothstep;
using testsupport::StoredAsByte;

constexpr int kW = 64, kH = 36;
// The subject: an off-centre rectangle, columns 8 to 39 and rows 6 to 29.
constexpr int kX0 = 8, kX1 = 40, kY0 = 6, kY1 = 30;

std::vector<float> Subject(float alpha) {
    std::vector<float> p(size_t(kW) * kH * 4, 0.f);
    for (int y = kY0; y < kY1; ++y)
        for (int x = kX0; x < kX1; ++x) {
            float* o = &p[(size_t(y) * kW + x) * 4];
            o[0] = 0.8f * alpha;
            o[1] = 0.5f * alpha;
            o[2] = 0.3f * alpha;
            o[3] = alpha;
        }
    return p;
}


class FrameOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

// An opaque subject turns 30 % transparent in one frame. At "Edge_Smooth" 1 the edge
// stabilisation eases that drop (its alpha keeps part of the old value), and the mask
// smoothing then eases what it is given once more; the mask of the raw input would follow
// a drop of 0.3 at once, since the mask smoothing takes over changes of 0.35 almost whole.
TEST_F(FrameOrder, TheMaskIsBuiltFromTheStabilisedInput) {
    HostTarget target(kW, kH);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(kW, kH);
    ASSERT_NE(inst, nullptr);
    plugin.SetParamByName(inst, "Render_Scale", 1.f);
    plugin.SetParamByName(inst, "Scope", 1.f);
    plugin.SetParamByName(inst, "Mask_Source", 0.f);
    plugin.SetParamByName(inst, "Edge_Smooth", 1.f);
    FXBase* fx = testsupport::FrameworkOf(inst);
    ASSERT_NE(fx, nullptr);

    constexpr int kDropFrame = 4;  // past both warm-ups
    constexpr float kDropped = 0.7f;
    float frameDtBeforeDrop = 0.f;
    for (int frame = 0; frame <= kDropFrame; ++frame) {
        if (frame == kDropFrame) frameDtBeforeDrop = fx->GetFrameDt();
        HostTexture input(kW, kH, Subject(frame < kDropFrame ? 1.f : kDropped));
        plugin.SetTime(inst, frame / 60.0);
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    }

    // Both passes keep (0.9 · Edge_Smooth)^(60 · frameDt) of the old value, and more where
    // the change is small.
    const float amin = float(1.0 - std::pow(0.9, 60.0 * double(frameDtBeforeDrop)));
    const float raw = StoredAsByte(kDropped);
    const float stabilised = StoredAsByte(1.f + std::clamp(amin + Smoothstep(0.1f, 0.45f, 1.f - raw), 0.f, 1.f) * (raw - 1.f));
    const float maskOfStabilised =
        1.f + std::clamp(amin + Smoothstep(0.06f, 0.35f, 1.f - stabilised), 0.f, 1.f) * (stabilised - 1.f);
    const float maskOfRaw = 1.f + std::clamp(amin + Smoothstep(0.06f, 0.35f, 1.f - raw), 0.f, 1.f) * (raw - 1.f);
    ASSERT_GT(maskOfStabilised - maskOfRaw, 0.1f) << "the fixture must tell the two orders apart";

    // The stabilised picture at the subject's centre: its edge is visibly held back.
    const int cx = (kX0 + kX1) / 2, cy = (kY0 + kY1) / 2;
    const fieldtest::Field stabilisedPicture = fieldtest::Read(fx->GetEdgeStabilisation().Texture());
    const float* stab = stabilisedPicture.At(cx, cy);
    EXPECT_NEAR(stab[3], stabilised, 1.5f / 255.f) << "the edge stabilisation did not ease the drop";

    // The mask field at the same place.
    const int fieldH = fx->GetFieldHeight();
    const int fx0 = int((cx + 0.5f) / kW * 480.f), fy0 = int((cy + 0.5f) / kH * float(fieldH));
    const fieldtest::Field maskField = fieldtest::Read(fx->GetMaskField().Texture());
    const float* mask = maskField.At(fx0, fy0);
    EXPECT_NEAR(mask[0], maskOfStabilised, 0.01f)
        << "the subject mask is " << mask[0] << "; from the stabilised input (alpha " << stabilised << ") it is "
        << maskOfStabilised << ", from the host's raw input (alpha " << raw << ") " << maskOfRaw
        << (std::fabs(mask[0] - maskOfRaw) < 0.01f ? ": the mask was built before the edge stabilisation ran" : "");
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

}  // namespace
