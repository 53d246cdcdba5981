// Volume relief and studio 3D lighting on synthetic mask fields.
#include "framework/shader_composition.h"
#include "tests/support/case_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/fragment_builder.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testsupport::Rgba;

constexpr int kFieldSize = 16;

// A round subject centred in the frame: crisp mask inside radius 0.25, soft blur fading
// to 0.32, wide blur fading to 0.4, luma rising left to right. Corners are empty.
testsupport::TextureInput BlobField() {
    testsupport::TextureInput t;
    t.sampler = "maskField";
    t.unit = 1;
    t.width = t.height = kFieldSize;
    for (int y = 0; y < kFieldSize; ++y)
        for (int x = 0; x < kFieldSize; ++x) {
            float u = (x + 0.5f) / kFieldSize, v = (y + 0.5f) / kFieldSize;
            float d = std::hypot(u - 0.5f, v - 0.5f);
            t.rgba.insert(t.rgba.end(), {d < 0.25f ? 1.0f : 0.0f, std::clamp((0.32f - d) / 0.14f, 0.0f, 1.0f),
                                         std::clamp((0.4f - d) / 0.3f, 0.0f, 1.0f), 0.3f + 0.4f * u});
        }
    return t;
}

testsupport::RenderResult RenderCases(const std::vector<std::string>& cases, const testsupport::TextureInput& field) {
    testsupport::RenderRequest r;
    r.fragment = testsupport::CaseTableFragment(cases);
    r.width = int(cases.size());
    r.vec2s["fieldTexel"] = {1.0f / kFieldSize, 1.0f / kFieldSize};
    r.textures = {field};
    return testsupport::Render(r);
}

void ExpectNear(const Rgba& got, const Rgba& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " component " << k;
}

// A flat, fully covered field (the "Full Frame" scope on a uniform picture) keeps the
// colour, and the whole-frame subject draws no edge tube.
TEST(Studio3D, FlatFieldKeepsColourAndDrawsNoTube) {
    const std::vector<std::string> cases = {
        "vol3D(vec3(0.3, 0.6, 0.2), vec2(0.5), 1.0), 1.0",
        "vol3D(vec3(0.9, 0.1, 0.5), vec2(0.02, 0.97), 0.7), 1.0",
        "rimTube3(vec2(0.5), 0.6, vec3(0.2), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55)",
        "rimTube3(vec2(0.1, 0.8), 1.0, vec3(0.2), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55)",
    };
    testsupport::MainContext();
    auto out = RenderCases(cases, testsupport::SolidTexture("maskField", 1, {1, 1, 1, 0.4f}, 4, 4));
    ASSERT_TRUE(out.ok);
    ExpectNear(out.At(0, 0), {0.3f, 0.6f, 0.2f, 1}, 1e-5f, cases[0]);
    ExpectNear(out.At(1, 0), {0.9f, 0.1f, 0.5f, 1}, 1e-5f, cases[1]);
    ExpectNear(out.At(2, 0), {0, 0, 0, 0}, 0.0f, cases[2]);
    ExpectNear(out.At(3, 0), {0, 0, 0, 0}, 0.0f, cases[3]);
}

TEST(Studio3D, ReliefAndLightingEdgesOnARoundSubject) {
    // Each case is a difference that must vanish, or a value checked below.
    const std::vector<std::string> cases = {
        // 0: amt at the threshold returns col exactly, even on the subject's edge.
        "vol3D(vec3(0.3, 0.6, 0.2), vec2(0.72, 0.5), 0.001), 1.0",
        // 1: well outside the subject the relief is not mixed in.
        "vol3D(vec3(0.3, 0.6, 0.2), vec2(0.03, 0.03), 1.0), 1.0",
        // 2: on the edge the relief does change the colour (distance from col in r).
        "length(vol3D(vec3(0.3, 0.6, 0.2), vec2(0.72, 0.5), 1.0) - vec3(0.3, 0.6, 0.2)), 0.0, 0.0, 0.0",
        // 3: an almost empty pixel relights black, not rgb / a, and keeps its alpha.
        "vol3DPM(vec4(vec3(0.2) * 0.00005, 0.00005), vec2(0.72, 0.5), 1.0)"
        " - vec4(vol3D(vec3(0.0), vec2(0.72, 0.5), 1.0) * 0.00005, 0.0)",
        // 4: no relief, edge or shadow: the colour re-premultiplied.
        "make3DPM(vec4(0.2, 0.3, 0.1, 0.5), vec2(0.7, 0.6), 0.0, 0.0, 0.0)",
        // 5: an opaque result never receives the shadow.
        "make3DPM(vec4(0.3, 0.5, 0.7, 1.0), vec2(0.55, 0.2), 0.9, 0.6, 0.7)"
        " - make3DPM(vec4(0.3, 0.5, 0.7, 1.0), vec2(0.55, 0.2), 0.9, 0.6, 0.0)",
        // 6: a transparent result below-right of the figure gets a drop shadow (alpha).
        "make3DPM(vec4(0.0), vec2(0.55, 0.2), 0.0, 0.0, 1.0)",
        // 7: the shadow's alpha is capped at 0.9 however strong it is asked to be.
        "make3DPM(vec4(0.0), vec2(0.5, 0.5), 0.0, 0.0, 5.0)",
        // 8: a tube of width 0.001 or less is never drawn.
        "rimTube3(vec2(0.5, 0.84), 0.001, vec3(0.2), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55)",
        // 9: the studio light keeps a valid premultiplied colour with the effect's alpha.
        "make3DPM(vec4(0.4, 0.2, 0.1, 0.8), vec2(0.7, 0.55), 0.9, 0.6, 0.7)",
    };
    testsupport::MainContext();
    auto out = RenderCases(cases, BlobField());
    ASSERT_TRUE(out.ok);
    ExpectNear(out.At(0, 0), {0.3f, 0.6f, 0.2f, 1}, 0.0f, cases[0]);
    ExpectNear(out.At(1, 0), {0.3f, 0.6f, 0.2f, 1}, 0.0f, cases[1]);
    EXPECT_GT(out.At(2, 0)[0], 0.01f) << cases[2];
    ExpectNear(out.At(3, 0), {0, 0, 0, 0.00005f}, 1e-9f, cases[3]);
    ExpectNear(out.At(4, 0), {0.2f, 0.3f, 0.1f, 0.5f}, 1e-6f, cases[4]);
    ExpectNear(out.At(5, 0), {0, 0, 0, 0}, 0.0f, cases[5]);
    Rgba shadow = out.At(6, 0);
    EXPECT_GT(shadow[3], 0.05f) << cases[6];
    EXPECT_LE(shadow[3], 0.9f) << cases[6];
    ExpectNear({shadow[0], shadow[1], shadow[2], 0}, {0, 0, 0, 0}, 0.0f, "the shadow is black");
    EXPECT_NEAR(out.At(7, 0)[3], 0.9f, 1e-6f) << cases[7];
    ExpectNear(out.At(8, 0), {0, 0, 0, 0}, 0.0f, cases[8]);
    Rgba lit = out.At(9, 0);
    EXPECT_GE(lit[3], 0.8f - 1e-6f) << "the body keeps its alpha (a tube may only add to it)";
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(lit[k]) && lit[k] >= 0.0f) << cases[9];
}

// The key light follows the body's velocity: its rays tilt along the motion, so the
// light moves towards the side the body comes from and the highlight slides there. The
// body moving right pulls the highlight left of where it sits at rest, moving left
// pushes it right; likewise up and down.
TEST(Studio3D, KeyLightSwingsWithTheBodysMotion) {
    const std::string fragment = testsupport::BuildEffectFragment(framework::ComposeMainPass(
        "void main()\n{\n    fragColor = make3DPM(vec4(vec3(0.5), 1.0), i_uv / maxUV, 0.9, 0.0, 0.0);\n}\n", {}));
    struct Centre {
        float x, y;
    };
    auto highlightCentre = [&](float vx, float vy) {
        testsupport::RenderRequest r;
        r.fragment = fragment;
        r.width = r.height = kFieldSize;
        r.vec2s["fieldTexel"] = {1.0f / kFieldSize, 1.0f / kFieldSize};
        r.textures = {BlobField(), testsupport::SolidTexture("physField", 2, {vx, vy, 0, 0})};
        const auto out = testsupport::Render(r);
        EXPECT_TRUE(out.ok);
        float sum = 0, mx = 0, my = 0;
        for (int y = 0; out.ok && y < kFieldSize; ++y)
            for (int x = 0; x < kFieldSize; ++x) {
                const Rgba px = out.At(x, y);
                const float luma = 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
                const float w = luma * luma;
                sum += w;
                mx += w * (x + 0.5f);
                my += w * (y + 0.5f);
            }
        return sum > 0 ? Centre{mx / sum, my / sum} : Centre{0, 0};
    };
    testsupport::MainContext();
    const Centre rest = highlightCentre(0, 0);
    const Centre right = highlightCentre(0.6f, 0), left = highlightCentre(-0.6f, 0);
    const Centre up = highlightCentre(0, 0.6f), down = highlightCentre(0, -0.6f);
    EXPECT_LT(right.x, rest.x - 0.1f) << "moving right: highlight at x " << right.x << ", at rest " << rest.x;
    EXPECT_GT(left.x, rest.x + 0.1f) << "moving left: highlight at x " << left.x << ", at rest " << rest.x;
    EXPECT_LT(up.y, rest.y - 0.1f) << "moving up: highlight at y " << up.y << ", at rest " << rest.y;
    EXPECT_GT(down.y, rest.y + 0.1f) << "moving down: highlight at y " << down.y << ", at rest " << rest.y;
}

}  // namespace
