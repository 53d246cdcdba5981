// The common prelude's functions, evaluated on the GPU through a composed main pass.
#include "tests/support/case_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Rgba;

constexpr float kTolerance = 1e-5f;

void ExpectNear(const Rgba& got, const Rgba& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " component " << k;
}

// The expression is GLSL text whose values add up to four components, so a vec3 result is padded,
// as in hex(0xFF8000), 1.0.
struct Case {
    const char* expression;
    Rgba expected;
};

// Cases that need no particular uniforms besides a zero for run-time NaN and infinity,
// and the memory / past-frame / pre-pass textures bound below.
TEST(CommonPrelude, ColourHelpersAndTextureAccessors) {
    // The position in this table is the output column, and fbmRange() has to stay last because the
    // checks below treat the final column apart. In the hudCase rows the hud is premultiplied but
    // the returned colour is not: red 0.3 at alpha 0.5 over alpha 0 gives 0.3 / 0.5 = 0.6. The
    // stops of grad4 sit at 0, 1/3, 2/3 and 1, so 0.5 is half-way between the second and third.
    // echoAt answers the out-of-range indices -1, 4 and 7 with the fourth picture.
    const Case cases[] = {
        {"safePM(vec4(0.8, 0.2, 0.2, 0.5))", {0.5f, 0.2f, 0.2f, 0.5f}},
        {"safePM(vec4(zero / zero, 0.2, 0.2, 0.5))", {0, 0, 0, 0}},
        {"safePM(vec4(0.2, 1.0 / zero, 0.2, 0.5))", {0, 0, 0, 0}},
        {"safePM(vec4(-0.5, 2.0, 0.3, 1.5))", {0, 1, 0.3f, 1}},
        {"hex(0xFF8000), 1.0", {1, 128.0f / 255.0f, 0, 1}},
        {"grad4(-1.0, vec3(0.1), vec3(0.2), vec3(0.3), vec3(0.4)), 1.0", {0.1f, 0.1f, 0.1f, 1}},
        {"grad4(1.0 / 3.0, vec3(0.1), vec3(0.2), vec3(0.3), vec3(0.4)), 1.0", {0.2f, 0.2f, 0.2f, 1}},
        {"grad4(2.0 / 3.0, vec3(0.1), vec3(0.2), vec3(0.3), vec3(0.4)), 1.0", {0.3f, 0.3f, 0.3f, 1}},
        {"grad4(2.0, vec3(0.1), vec3(0.2), vec3(0.3), vec3(0.4)), 1.0", {0.4f, 0.4f, 0.4f, 1}},
        {"grad4(0.5, vec3(0.0), vec3(1.0), vec3(0.0), vec3(0.0)), 1.0", {0.5f, 0.5f, 0.5f, 1}},
        {"hudCase(vec3(0.3, 0.4, 0.5), 0.0, vec4(0.0))", {0.3f, 0.4f, 0.5f, 0}},
        {"hudCase(vec3(1.0, 0.0, 0.0), 1.0, vec4(0.0, 0.5, 0.0, 0.5))", {0.5f, 0.5f, 0, 1}},
        {"hudCase(vec3(0.2), 0.0, vec4(0.3, 0.0, 0.0, 0.5))", {0.6f, 0, 0, 0.5f}},
        {"over(vec4(0.2, 0.0, 0.0, 0.5), vec4(0.0, 0.4, 0.0, 1.0))", {0.2f, 0.2f, 0, 1}},
        {"outPM(vec3(2.0, 0.5, -1.0), 0.5)", {0.5f, 0.25f, 0, 0.5f}},
        {"rot2(PI * 0.5) * vec2(1.0, 0.0), toUV(toP(vec2(0.25, 0.75)))", {0, 1, 0.25f, 0.75f}},
        {"stateCell(vec2(1.0))", {3, 30, 300, 1}},
        {"stateCell(vec2(0.0))", {0, 0, 0, 1}},
        {"preCell(vec2(1.0))", {3, 30, 300, 1}},
        {"preCell(vec2(0.6, 0.2))", {1, 10, 100, 1}},
        {"echoAt(0, vec2(0.5)).r, echoAt(1, vec2(0.5)).r, echoAt(2, vec2(0.5)).r, echoAt(3, vec2(0.5)).r",
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"echoAt(-1, vec2(0.5)).r, echoAt(7, vec2(0.5)).r, echoAt(4, vec2(2.0)).r, 0.0", {0.4f, 0.4f, 0.4f, 0}},
        {"fbmRange()", {0, 0, 0, 0}},  // checked separately below
    };
    // hudOver hands its result back through its first two arguments, so hudCase wraps it to give
    // the table a single vec4. No value is set for zero below, as a GL uniform starts at 0; being
    // a uniform, it is also not a constant the compiler can fold in zero / zero.
    const char* helpers = R"(
uniform float zero;
vec4 hudCase(vec3 col, float alpha, vec4 hud) { hudOver(col, alpha, hud); return vec4(col, alpha); }
// Minimum and maximum of fbm2 over a grid of 400 points: it must stay within 0..1 and vary.
vec4 fbmRange() {
    float lo = 1e9, hi = -1e9;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            float v = fbm2(vec2(float(i), float(j)) * 0.731 - 5.3);
            lo = min(lo, v);
            hi = max(hi, v);
        }
    return vec4(lo, hi, 0.0, 0.0);
}
)";
    std::vector<std::string> expressions;
    for (const auto& c : cases) expressions.push_back(c.expression);

    // 2 × 2 memory and pre-pass textures: texel (i, j) holds (i + 2j) × (1, 10, 100).
    testsupport::TextureInput cells;
    cells.width = cells.height = 2;
    cells.nearest = true;
    // Row by row from texel (0, 0): k = 3 is texel (1, 1) and holds (3, 30, 300, 1), which a cell
    // lookup at uv (1, 1) must return.
    for (int k = 0; k < 4; ++k) cells.rgba.insert(cells.rgba.end(), {float(k), 10.0f * k, 100.0f * k, 1.0f});
    testsupport::RenderRequest r;
    r.fragment = testsupport::CaseTableFragment(expressions, helpers);
    r.width = int(expressions.size());
    // push_back copies the struct, so the same texels go in twice with just the sampler and unit
    // changed. The echo textures follow on units 3 to 6.
    cells.sampler = "stateTex";
    cells.unit = 1;
    r.textures.push_back(cells);
    cells.sampler = "preTex";
    cells.unit = 2;
    r.textures.push_back(cells);
    for (int i = 0; i < 4; ++i)
        r.textures.push_back(testsupport::SolidTexture("echoTex" + std::to_string(i), 3 + i, {0.1f * (i + 1), 0, 0, 1}));

    testsupport::MainContext();
    auto out = testsupport::Render(r);
    ASSERT_TRUE(out.ok);
    // Stops before the last column, whose expected zeros are a placeholder that the real maximum
    // would not match.
    for (std::size_t i = 0; i + 1 < std::size(cases); ++i)
        ExpectNear(out.At(int(i), 0), cases[i].expected, kTolerance, cases[i].expression);
    // Red holds the minimum and green the maximum over the grid. A constant 0.5 would pass the
    // range checks, hence the demand for a spread above 0.2.
    auto fbm = out.At(int(std::size(cases)) - 1, 0);
    EXPECT_GE(fbm[0], 0.0f);
    EXPECT_LE(fbm[1], 1.0f);
    EXPECT_GT(fbm[1] - fbm[0], 0.2f) << "fbm2 should vary";
}

// The height counts as at least 1 in the divisions. For 8 × 0.5 that gives ASPECT 8 / 1 = 8 and PX
// 1 / 1 = 1, where the raw height would give 16 and 2. toP(1, 1).x is the right edge and equals
// the aspect.
TEST(CommonPrelude, AspectAndPixelSizeGuardAZeroHeight) {
    struct Size {
        float w, h;
        Rgba expected;  // ASPECT, PX, toP(1, 1).x, 0
    } sizes[] = {{5, 0, {5, 1, 5, 0}}, {20, 10, {2, 0.1f, 2, 0}}, {8, 0.5f, {8, 1, 8, 0}}};
    testsupport::MainContext();
    for (const auto& s : sizes) {
        testsupport::RenderRequest r;
        r.fragment = testsupport::CaseTableFragment({"ASPECT(), PX(), toP(vec2(1.0)).x, 0.0"});
        // Only the uniform changes, not the target, so a height of 0 can be tried without a target
        // of no height.
        r.vec2s["resolution"] = {s.w, s.h};
        auto out = testsupport::Render(r);
        ASSERT_TRUE(out.ok);
        ExpectNear(out.At(0, 0), s.expected, kTolerance, "resolution " + std::to_string(s.w) + "x" + std::to_string(s.h));
    }
}

// maskAt at the four input pixels (nearest-filtered, one per column) for each mode.
TEST(CommonPrelude, MaskHonoursScopeSourceAndLumaKey) {
    // Premultiplied input: bright opaque, dark opaque, half-covered bright, empty.
    const Rgba input[] = {{0.8f, 0.8f, 0.8f, 1}, {0.05f, 0.05f, 0.05f, 1}, {0.4f, 0.4f, 0.4f, 0.5f}, {0, 0, 0, 0}};
    struct Mode {
        float scope, source, key;
        float expected[4];
    } modes[] = {
        {0, 1, 0.12f, {1, 1, 1, 1}},        // full frame, whatever the source says
        {1, 0, 0.12f, {1, 1, 0.5f, 0}},     // alpha
        {1, 1, 0.12f, {1, 0, 1, 0}},        // luma key above / below the key
        {1, 1, 0.0f, {1, 1, 1, 0}},         // key 0: empty pixels still give 0
        {1, 1, 0.05f, {1, 0.5f, 1, 0}},     // a luma right at the key lands mid-ramp
        {1, 2, 0.12f, {1, 1, 1, 1}},        // whole picture
    };
    testsupport::TextureInput tex;
    tex.sampler = "inputTexture";
    tex.width = 4;
    tex.nearest = true;
    for (const auto& c : input) tex.rgba.insert(tex.rgba.end(), c.begin(), c.end());

    testsupport::MainContext();
    for (const auto& m : modes) {
        testsupport::RenderRequest r;
        // Each column evaluates the table entry of its own index, so the same text stands there
        // four times to run at all four input pixels.
        r.fragment = testsupport::CaseTableFragment(
            {"maskAt(fxUV / maxUV), srcRGB(fxUV / maxUV)", "maskAt(fxUV / maxUV), srcRGB(fxUV / maxUV)",
             "maskAt(fxUV / maxUV), srcRGB(fxUV / maxUV)", "maskAt(fxUV / maxUV), srcRGB(fxUV / maxUV)"});
        r.width = 4;
        r.floats = {{"Scope", m.scope}, {"Mask_Source", m.source}, {"Luma_Key", m.key}};
        r.textures = {tex};
        auto out = testsupport::Render(r);
        ASSERT_TRUE(out.ok);
        // The mask comes back in red, and the three srcRGB channels in green, blue and alpha.
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(out.At(x, 0)[0], m.expected[x], 1e-4f)
                << "scope " << m.scope << " source " << m.source << " key " << m.key << " pixel " << x;
        }
        // srcRGB un-premultiplies, and an empty pixel is black.
        ExpectNear(out.At(2, 0), {m.expected[2], 0.8f, 0.8f, 0.8f}, 1e-4f, "srcRGB of a half-covered pixel");
        // An exact comparison also fails on NaN, so the empty pixel must not come out as 0 / 0.
        EXPECT_EQ(out.At(3, 0)[1], 0.0f);
    }
}

}  // namespace
