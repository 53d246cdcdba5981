// The two-tone grade rendered through the fully composed main pass, checked against a
// small CPU model of the same formula.
#include "framework/shader_composition.h"
#include "plugin/imag_cindervale_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/fragment_builder.h"
#include "tests/support/grade_reference.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::Rgba;

// Single-precision GPU maths against the double-free CPU model: 1e-4 covers the
// differences of the GPU's smoothstep/mix evaluation order.
constexpr float kModelTolerance = 1e-4f;
// The documented look is given to three decimals.
constexpr float kDocumentedTolerance = 1e-3f;

struct Grade {
    float amount = 0.8f, contrast = 0.35f, saturation = 1.15f, balance = 0.5f, volume = 0.0f, mix = 1.0f;
};

// The grade for one premultiplied pixel, ending with finish (volume 0) and the output
// guard. toneWeight < 0 means "from Balance", else it forces the cool→warm weight.
Rgba Model(const Rgba& pm, const Grade& g, float toneWeight = -1.0f) {
    testsupport::GradeSettings settings;
    settings.amount = g.amount;
    settings.contrast = g.contrast;
    settings.saturation = g.saturation;
    settings.balance = g.balance;
    settings.mix = g.mix;
    return testsupport::GradeReference(pm, settings, toneWeight);
}

// Input pixels, one per column: premultiplied RGBA.
const std::vector<Rgba> kInputs = {
    {0.5f, 0.5f, 0.5f, 1},      // 0 mid grey
    {0, 0, 0, 1},               // 1 black
    {1, 1, 1, 1},               // 2 white
    {0.8f, 0.3f, 0.1f, 1},      // 3 orange
    {0.1f, 0.5f, 0.9f, 1},      // 4 sky blue
    {0.25f, 0.25f, 0.25f, 0.5f}, // 5 mid grey, half covered
    {0, 0, 0, 0},               // 6 empty
    {0.00005f, 0.0f, 0.00005f, 0.00005f}, // 7 nearly empty
    {0.36f, 0.36f, 0.36f, 1},   // 8 just above 0.35
    {0.64f, 0.64f, 0.64f, 1},   // 9 just below 0.65
    {0.2f, 0.9f, 0.1f, 1},      // 10 saturated green
};

// The framework's common parameters at their defaults.
const std::map<std::string, float> kFrameworkDefaults = {
    {"Motion_Mode", 0},    {"Motion", 1},  {"Motion_Sens", 0.6f}, {"Motion_Decay", 0.92f}, {"Studio_3D", 0},
    {"Debris", 0.35f},     {"Collide", 1}, {"Ground", 1},         {"Material", 0},         {"Edge_Smooth", 0.8f},
    {"Inertia", 1},        {"Scope", 0},   {"Mask_Source", 0},    {"Luma_Key", 0.12f},     {"Render_Scale", 0},
};

std::string GradeFragment() {
    framework::CompositionSwitches s;
    s.genericInertia = !framework::MentionsBodyPhysics(plugin::kCindervaleFS);
    s.make3D = s.motionReveal = true;
    return testsupport::BuildEffectFragment(framework::ComposeMainPass(plugin::kCindervaleFS, s));
}

testsupport::RenderResult RenderGrade(const Grade& g) {
    testsupport::RenderRequest r;
    r.fragment = GradeFragment();
    r.width = int(kInputs.size());
    r.floats = kFrameworkDefaults;
    r.floats.insert({{"Amount", g.amount}, {"Contrast", g.contrast}, {"Saturation", g.saturation},
                     {"Balance", g.balance}, {"Volume_3D", g.volume}, {"Mix", g.mix}});
    testsupport::TextureInput input;
    input.sampler = "inputTexture";
    input.width = int(kInputs.size());
    input.nearest = true;
    for (const auto& c : kInputs) input.rgba.insert(input.rgba.end(), c.begin(), c.end());
    r.textures = {input};
    testsupport::MainContext();
    return testsupport::Render(r);
}

void ExpectNear(const Rgba& got, const Rgba& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " component " << k;
}

TEST(CindervaleGrade, MatchesTheModelForEveryPixelAndSetting) {
    struct Setting {
        const char* what;
        Grade g;
    };
    Grade mix0, amount0, balance0, balance1, saturation2, contrast1;
    mix0.mix = 0;
    amount0.amount = 0;
    balance0.balance = 0;
    balance1.balance = 1;
    saturation2.saturation = 2;
    contrast1.contrast = 1;
    const Setting settings[] = {{"defaults", Grade{}}, {"Mix 0", mix0},           {"Amount 0", amount0},
                                {"Balance 0", balance0}, {"Balance 1", balance1}, {"Saturation 2", saturation2},
                                {"Contrast 1", contrast1}};
    for (const auto& s : settings) {
        auto out = RenderGrade(s.g);
        ASSERT_TRUE(out.ok) << s.what;
        for (std::size_t i = 0; i < kInputs.size(); ++i)
            ExpectNear(out.At(int(i), 0), Model(kInputs[i], s.g), kModelTolerance,
                       std::string(s.what) + ", pixel " + std::to_string(i));
    }
}

TEST(CindervaleGrade, DefaultLook) {
    auto out = RenderGrade(Grade{});
    ASSERT_TRUE(out.ok);
    ExpectNear(out.At(0, 0), {0.550f, 0.537f, 0.480f, 1}, kDocumentedTolerance, "grey 0.5");
    ExpectNear(out.At(1, 0), {0.0f, 0.013f, 0.016f, 1}, kDocumentedTolerance, "black, a faint blue-green");
    ExpectNear(out.At(2, 0), {1.0f, 1.0f, 0.948f, 1}, kDocumentedTolerance, "white");
    ExpectNear(out.At(5, 0), {0.275f, 0.2685f, 0.240f, 0.5f}, kDocumentedTolerance, "half-covered grey keeps alpha");
    ExpectNear(out.At(6, 0), {0, 0, 0, 0}, 0.0f, "an empty pixel stays empty");
    Rgba tiny = out.At(7, 0);
    EXPECT_NEAR(tiny[3], 0.00005f, 1e-9f) << "a nearly empty pixel keeps its own alpha";
    for (int k = 0; k < 3; ++k) EXPECT_LE(tiny[k], tiny[3]);
}

TEST(CindervaleGrade, MixZeroReturnsTheInput) {
    Grade g;
    g.mix = 0;
    g.saturation = 2;
    g.contrast = 1;
    auto out = RenderGrade(g);
    ASSERT_TRUE(out.ok);
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
        // An alpha at or below 1e-4 un-premultiplies to black, so only its alpha survives.
        Rgba want = kInputs[i][3] > 1e-4f ? kInputs[i] : Rgba{0, 0, 0, kInputs[i][3]};
        ExpectNear(out.At(int(i), 0), want, 1e-6f, "pixel " + std::to_string(i));
    }
}

TEST(CindervaleGrade, AmountZeroKeepsGreyGrey) {
    Grade g;
    g.amount = 0;
    auto out = RenderGrade(g);
    ASSERT_TRUE(out.ok);
    ExpectNear(out.At(0, 0), {0.5f, 0.5f, 0.5f, 1}, 1e-5f, "grey 0.5 stays 0.5 on the S-curve");
    for (int i : {8, 9}) {
        Rgba p = out.At(i, 0);
        EXPECT_NEAR(p[0], p[1], 1e-6f);
        EXPECT_NEAR(p[1], p[2], 1e-6f);
    }
    // Coloured pixels still gain contrast and saturation.
    Rgba orange = out.At(3, 0);
    EXPECT_GT(orange[0] - orange[2], 0.8f - 0.1f);
}

// Balance moves the cool / warm crossover band (0.7 wide) into the shadows or highlights.
TEST(CindervaleGrade, BalanceMovesTheCrossover) {
    struct Case {
        float balance;
        int pixel;
        float toneWeight;  // 1: full warm tone, 0: full cool tone
    } cases[] = {{0.0f, 8, 1.0f}, {0.0f, 9, 1.0f}, {1.0f, 9, 0.0f}, {1.0f, 8, 0.0f}};
    for (const auto& c : cases) {
        Grade g;
        g.balance = c.balance;
        auto out = RenderGrade(g);
        ASSERT_TRUE(out.ok);
        ExpectNear(out.At(c.pixel, 0), Model(kInputs[std::size_t(c.pixel)], g, c.toneWeight), kModelTolerance,
                   "Balance " + std::to_string(c.balance) + ", pixel " + std::to_string(c.pixel));
    }
}

}  // namespace
