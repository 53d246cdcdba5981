// The framework's entry points: body ride with inertia, studio 3D switch, motion reveal,
// and the pre / state clamps. The test effect shows where it samples: rg = its fxUV.
#include "framework/shader_composition.h"
#include "tests/support/egl_context.h"
#include "tests/support/fragment_builder.h"
#include "tests/support/glsl_twins.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using testsupport::Smoothstep;

using testsupport::Rgba;

// With generic inertia composed in, the i_uv this effect reads is already the shifted position, so
// red and green give back where it samples. The constant blue of 0.25 lets the later tests notice
// a change of colour.
const char* kProbeEffect = "void main()\n{\n    fragColor = vec4(i_uv, 0.25, 1.0);\n}\n";

constexpr int kSize = 2;
constexpr float kTolerance = 1e-6f;

// Each of these three stages can also be turned off by a uniform at run time, which is how the
// tests below isolate the one they are about.
framework::CompositionSwitches AllButBrand() {
    framework::CompositionSwitches s;
    s.genericInertia = s.make3D = s.motionReveal = true;
    return s;
}

std::string ProbeFragment(const framework::CompositionSwitches& s) {
    return testsupport::BuildEffectFragment(framework::ComposeMainPass(kProbeEffect, s));
}

// Texture-space position of the pixel centre (x, y) under the effect vertex shader.
std::array<float, 2> PixelUV(int x, int y, const std::array<float, 2>& maxUV) {
    // Pixel (1, 0) with maxUV (0.5, 0.8) lies at (1.5 / 2 · 0.5, 0.5 / 2 · 0.8) = (0.375, 0.2).
    return {(x + 0.5f) / kSize * maxUV[0], (y + 0.5f) / kSize * maxUV[1]};
}


// The wrapper's rule, written out: cap at 0.02 uv, fade in between 0.0015 and 0.005.
std::array<float, 2> ExpectedShift(float dx, float dy, float inertia) {
    float len = std::hypot(dx, dy);
    // (0.03, 0.04) has length 0.05, so cap is 0.4 and the shift becomes (0.012, 0.016), which is
    // 0.02 long. Dividing only above the cap also keeps a zero displacement away from a division
    // by zero.
    float cap = len > 0.02f ? 0.02f / len : 1.0f;
    // The fade-in looks at the length before the cap. At length 0.004 the ramp is at (0.004 -
    // 0.0015) / 0.0035 = 0.714, which smoothstep turns into 0.802. Inertia scales the capped
    // result, so 0.5 would halve a full shift of 0.02 to 0.01.
    float k = cap * Smoothstep(0.0015f, 0.005f, len) * inertia;
    return {dx * k, dy * k};
}

struct InertiaCase {
    const char* what;
    float dx, dy;
    bool viaPrePass;  // displacement in inertiaField with fxInertiaPre 1
    float inertia;
    std::array<float, 2> maxUV;
    bool genericInertia;
};

TEST(MainWrapper, InertiaMovesTheSamplingPosition) {
    // The displacements are 3-4-5 pairs with round lengths: (0.0006, 0.0008) is 0.001 long and
    // (0.0024, 0.0032) is 0.004.
    const InertiaCase cases[] = {
        {"below 0.0015 moves nothing", 0.0006f, 0.0008f, false, 1, {1, 1}, true},
        {"0.01 moves by 0.01", 0.006f, 0.008f, false, 1, {1, 1}, true},
        {"scaled by Inertia", 0.006f, 0.008f, false, 0.5f, {1, 1}, true},
        {"0.05 is capped at 0.02", 0.03f, 0.04f, false, 1, {1, 1}, true},
        {"fade-in band", 0.0024f, 0.0032f, false, 1, {1, 1}, true},
        {"Inertia 0 samples at i_uv", 0.03f, 0.04f, false, 0, {1, 1}, true},
        {"low-passed field, 0.01", 0.006f, 0.008f, true, 1, {1, 1}, true},
        {"low-passed field, capped, maxUV", -0.03f, 0.04f, true, 1, {0.5f, 0.8f}, true},
        {"nine taps with maxUV", 0.006f, -0.008f, false, 0.7f, {0.5f, 0.8f}, true},
        {"switched off", 0.006f, 0.008f, false, 1, {1, 1}, false},
    };
    testsupport::MainContext();
    for (const auto& c : cases) {
        auto switches = AllButBrand();
        switches.genericInertia = c.genericInertia;
        testsupport::RenderRequest r;
        r.fragment = ProbeFragment(switches);
        r.width = r.height = kSize;
        r.vec2s["maxUV"] = c.maxUV;
        r.floats["Inertia"] = c.inertia;
        r.floats["fxInertiaPre"] = c.viaPrePass ? 1.0f : 0.0f;
        if (c.viaPrePass) {
            // The low-passed field carries the displacement in its first two channels, physField
            // in its last two. If the 0.3 values below were used, the cap would leave about 0.014
            // on each axis, which matches neither of the expected shifts.
            r.textures.push_back(testsupport::SolidTexture("inertiaField", 5, {c.dx, c.dy, 0, 0}));
            // The per-pixel taps must be ignored when the low-passed field is in use.
            r.textures.push_back(testsupport::SolidTexture("physField", 4, {0, 0, 0.3f, 0.3f}));
        } else {
            // The field is the same everywhere, so an average of several taps equals any one of
            // them.
            r.textures.push_back(testsupport::SolidTexture("physField", 4, {0.5f, 0.5f, c.dx, c.dy}));
        }
        auto out = testsupport::Render(r);
        ASSERT_TRUE(out.ok) << c.what;
        auto shift = c.genericInertia ? ExpectedShift(c.dx, c.dy, c.inertia) : std::array<float, 2>{0, 0};
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                auto uv = PixelUV(x, y, c.maxUV);
                auto got = out.At(x, y);
                // The shift is subtracted: sampling against the displacement makes the picture
                // move along it. With (-0.03, 0.04) and maxUV (0.5, 0.8), pixel (0, 0) reads at
                // 0.125 + 0.012 · 0.5 = 0.131 across.
                EXPECT_NEAR(got[0], uv[0] - shift[0] * c.maxUV[0], kTolerance) << c.what;
                EXPECT_NEAR(got[1], uv[1] - shift[1] * c.maxUV[1], kTolerance) << c.what;
            }
    }
}

TEST(MainWrapper, Studio3DRunsOnlyAboveItsThreshold) {
    testsupport::MainContext();
    struct Case {
        float studio;
        bool changes;
    } cases[] = {{0.0f, false}, {0.001f, false}, {0.5f, true}};
    for (const auto& c : cases) {
        testsupport::RenderRequest r;
        r.fragment = ProbeFragment(AllButBrand());
        r.width = r.height = kSize;
        r.floats["Studio_3D"] = c.studio;
        // One texel of the 4 × 4 maskField below.
        r.vec2s["fieldTexel"] = {0.25f, 0.25f};
        r.textures.push_back(testsupport::SolidTexture("maskField", 1, {1, 1, 1, 0.4f}, 4, 4));
        auto out = testsupport::Render(r);
        ASSERT_TRUE(out.ok);
        auto uv = PixelUV(1, 0, {1, 1});
        auto got = out.At(1, 0);
        float diff = std::fabs(got[0] - uv[0]) + std::fabs(got[1] - uv[1]) + std::fabs(got[2] - 0.25f);
        if (c.changes) {
            EXPECT_GT(diff, 0.01f) << "Studio_3D " << c.studio;
        } else {
            // No tolerance here: the expected 0.75, 0.25 and 0.25 are exact in binary, so a slight
            // influence of the stage at 0.001 would already show.
            EXPECT_EQ(diff, 0.0f) << "Studio_3D " << c.studio;
        }
        EXPECT_NEAR(got[3], 1.0f, kTolerance);
    }
}

TEST(MainWrapper, MotionRevealMixesTowardsTheInputWhereNothingMoves) {
    const Rgba input = {0.2f, 0.4f, 0.6f, 1.0f};
    // At reveal 0.26 the ramp is at (0.26 - 0.02) / 0.48 = 0.5, and smoothstep gives 0.5 there. If
    // the stage still ran at Motion 0.001, the weight would be 0.999, which the 1e-5 tolerance
    // tells from 1.
    struct Case {
        float mode, motion, reveal;
        float effectWeight;  // mix(1, smoothstep(0.02, 0.5, reveal), Motion), or 1 when off
    } cases[] = {
        {1, 1, 0, 0},          // still picture: the untouched input
        {1, 0.5f, 0, 0.5f},    // half-way mix
        {0, 1, 0, 1},          // mode off: the effect everywhere
        {1, 1, 1, 1},          // moving parts keep the effect
        {1, 1, 0.26f, 0.5f},   // mid-ramp of the reveal weight
        {1, 0.001f, 0, 1},     // Motion at its threshold: off
    };
    testsupport::MainContext();
    for (const auto& c : cases) {
        testsupport::RenderRequest r;
        r.fragment = ProbeFragment(AllButBrand());
        r.width = r.height = kSize;
        r.floats["Motion_Mode"] = c.mode;
        r.floats["Motion"] = c.motion;
        r.textures.push_back(testsupport::SolidTexture("inputTexture", 0, input));
        r.textures.push_back(testsupport::SolidTexture("revealField", 6, {c.reveal, 0, 0, 0}));
        auto out = testsupport::Render(r);
        ASSERT_TRUE(out.ok);
        auto uv = PixelUV(0, 1, {1, 1});
        // At half weight this pixel mixes the input (0.2, 0.4, 0.6) and the effect (0.25, 0.75,
        // 0.25) into (0.225, 0.575, 0.425).
        Rgba effect = {uv[0], uv[1], 0.25f, 1.0f};
        auto got = out.At(0, 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], input[k] + (effect[k] - input[k]) * c.effectWeight, 1e-5f)
                << "mode " << c.mode << " motion " << c.motion << " reveal " << c.reveal << " component " << k;
    }
}

// main writes zeros, so the expected 5 has to come from fxPre or fxState. The left half returns
// values beyond the limits, the right half the uv it was handed.
const char* kVariantEffect = R"(
vec4 clampProbe(vec2 uv) { return uv.x < 0.5 ? vec4(-70000.0, 5.0, 70000.0, -1.0) : vec4(uv, 0.0, 1.0); }
vec4 fxPre(vec2 uv) { return clampProbe(uv); }
vec4 fxState(vec2 uv) { return clampProbe(uv); }
void main() { fragColor = vec4(0.0); }
)";

TEST(MainWrapper, PreAndStateMainsClampTheirResults) {
    struct Case {
        const char* what;
        std::string code;
        Rgba expected;
    } cases[] = {
        {"pre keeps signs within 65000", framework::ComposePrePass(kVariantEffect), {-65000, 5, 65000, -1}},
        {"state is never negative", framework::ComposeStatePass(kVariantEffect), {0, 5, 65000, 0}},
    };
    testsupport::MainContext();
    for (const auto& c : cases) {
        testsupport::RenderRequest r;
        r.fragment = testsupport::BuildEffectFragment(c.code);
        r.width = 2;
        r.height = 1;
        // Pixel 1 has i_uv (0.375, 0.25), which divided by 0.5 is (0.75, 0.5). Handed on
        // undivided, 0.375 would fall in the left half and return the out-of-range values instead.
        r.vec2s["maxUV"] = {0.5f, 0.5f};
        auto out = testsupport::Render(r);
        ASSERT_TRUE(out.ok) << c.what;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(out.At(0, 0)[k], c.expected[k]) << c.what << " component " << k;
        // The variants hand the effect uv = i_uv / maxUV.
        EXPECT_NEAR(out.At(1, 0)[0], 0.75f, kTolerance) << c.what;
        EXPECT_NEAR(out.At(1, 0)[1], 0.5f, kTolerance) << c.what;
    }
}

}  // namespace
