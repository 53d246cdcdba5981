// The two ways the main pass gets its low-passed body displacement must agree: the
// once-per-frame kInertiaFS pass used for big outputs, and the nine taps the main wrapper
// takes per pixel otherwise.
#include "ffgl/fbo.h"
#include "ffgl/screen_quad.h"
#include "fields/inertia_filter.h"
#include "framework/shader_composition.h"
#include "plugin/imag_cindervale_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/fragment_builder.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFieldW = 48, kFieldH = 27;  // a 16:9 field
constexpr int kOutW = 64, kOutH = 36;      // a 16:9 output

// A smooth displacement field (ba) of 0.006 to 0.018 uv, above the rest threshold.
std::vector<float> DisplacementField() {
    std::vector<float> d(size_t(kFieldW) * kFieldH * 4, 0.f);
    for (int y = 0; y < kFieldH; ++y)
        for (int x = 0; x < kFieldW; ++x) {
            float* p = &d[(size_t(y) * kFieldW + x) * 4];
            p[2] = 0.012f + 0.006f * std::sin(float(x) * 0.25f);
            p[3] = -0.008f + 0.004f * std::cos(float(y) * 0.3f);
        }
    return d;
}

// A smooth picture (a few 8-bit steps per pixel), so a small difference in displacement gives a small difference in colour.
testsupport::TextureInput Picture() {
    testsupport::TextureInput t;
    t.sampler = "inputTexture";
    t.unit = 0;
    t.width = kOutW;
    t.height = kOutH;
    for (int y = 0; y < kOutH; ++y)
        for (int x = 0; x < kOutW; ++x) {
            const float u = (x + 0.5f) / kOutW, v = (y + 0.5f) / kOutH;
            const float px[4] = {0.5f + 0.4f * std::sin(u * 4.f), 0.5f + 0.4f * std::cos(v * 3.f), u * v, 1.f};
            for (int c = 0; c < 4; ++c) t.rgba8.push_back(std::uint8_t(std::lround(px[c] * 255.f)));
        }
    return t;
}

testsupport::RenderRequest MainPass() {
    framework::CompositionSwitches switches;
    switches.genericInertia = switches.make3D = switches.motionReveal = true;
    testsupport::RenderRequest r;
    r.fragment = testsupport::BuildEffectFragment(framework::ComposeMainPass(plugin::kCindervaleFS, switches));
    r.width = kOutW;
    r.height = kOutH;
    const std::pair<const char*, float> defaults[] = {
        {"Amount", 0.8f}, {"Contrast", 0.35f}, {"Saturation", 1.15f}, {"Balance", 0.5f}, {"Mix", 1.f},
        {"Motion", 1.f},  {"Inertia", 1.f},    {"Edge_Smooth", 0.8f}, {"Luma_Key", 0.12f}};
    for (const auto& d : defaults) r.floats[d.first] = d.second;
    r.textures.push_back(Picture());
    return r;
}

TEST(InertiaPaths, LowPassPassAndPerPixelTapsGiveTheSamePicture) {
    testsupport::MainContext();
    const std::vector<float> displacement = DisplacementField();

    // Per-pixel taps: physField bound, fxInertiaPre 0.
    testsupport::RenderRequest perPixel = MainPass();
    testsupport::TextureInput phys;
    phys.sampler = "physField";
    phys.unit = 5;
    phys.width = kFieldW;
    phys.height = kFieldH;
    phys.rgba = displacement;
    perPixel.textures.push_back(phys);
    perPixel.floats["fxInertiaPre"] = 0.f;
    const auto a = testsupport::Render(perPixel);
    ASSERT_TRUE(a.ok);

    // The low-pass pass on the same field, stored as the plugin stores it (RGBA16F).
    ffglex::FFGLFBO physTarget;
    ASSERT_TRUE(physTarget.Initialise(kFieldW, kFieldH, GL_RGBA16F));
    glBindTexture(GL_TEXTURE_2D, physTarget.GetTextureID());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFieldW, kFieldH, GL_RGBA, GL_FLOAT, displacement.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    fields::InertiaFilter filter;
    ASSERT_TRUE(filter.Compile());
    ASSERT_TRUE(filter.Allocate(kFieldW, kFieldH));
    ASSERT_TRUE(filter.Run(quad, physTarget.GetTextureID(), float(kOutH) / float(kOutW)));
    std::vector<float> lowPassed(size_t(kFieldW) * kFieldH * 4);
    glBindTexture(GL_TEXTURE_2D, filter.Texture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, lowPassed.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    filter.Release();
    quad.Release();
    physTarget.Release();

    testsupport::RenderRequest viaPass = MainPass();
    testsupport::TextureInput inertia;
    inertia.sampler = "inertiaField";
    inertia.unit = 7;
    inertia.width = kFieldW;
    inertia.height = kFieldH;
    inertia.rgba = lowPassed;
    viaPass.textures.push_back(inertia);
    viaPass.floats["fxInertiaPre"] = 1.f;
    const auto b = testsupport::Render(viaPass);
    ASSERT_TRUE(b.ok);

    // And the undisplaced picture, to see that the displacement moved something.
    testsupport::RenderRequest still = MainPass();
    still.floats["Inertia"] = 0.f;
    const auto c = testsupport::Render(still);
    ASSERT_TRUE(c.ok);

    // Compared as a host sees them: stored with 8 bits per channel.
    auto to8 = [](float v) { return std::lround(std::fmin(1.f, std::fmax(0.f, v)) * 255.f); };
    long worst8 = 0;
    float worst = 0.f, moved = 0.f;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        worst8 = std::max(worst8, std::labs(to8(a.rgba[i]) - to8(b.rgba[i])));
        worst = std::fmax(worst, std::fabs(a.rgba[i] - b.rgba[i]));
        moved = std::fmax(moved, std::fabs(a.rgba[i] - c.rgba[i]));
    }
    EXPECT_LE(worst8, 1) << "8-bit values differ by more than one step";
    EXPECT_LE(worst, 1.5f / 255.f) << "the two inertia paths differ by more than 8-bit rounding: " << worst * 255.f << "/255, moved " << moved * 255.f;
    EXPECT_GT(moved, 4.f / 255.f) << "the displacement did not move the picture";
}

// The dry side of Mix is taken where the pixel itself is; the wet side rides the body. At
// Mix 1 only the wet side shows, so the bytes must be those of a grade that took its dry
// side at the displaced position too, frame after frame of a moving displacement, at a
// small size and at 720p.
TEST(InertiaPaths, MixOneIsTheDisplacedGradeWhereverTheDrySideIsTaken) {
    testsupport::MainContext();
    const std::string undisplacedDry = "srcPM(fxUV0 / maxUV)";
    std::string displacedDry = plugin::kCindervaleFS;
    const size_t at = displacedDry.find(undisplacedDry);
    ASSERT_NE(at, std::string::npos) << "the grade no longer takes its dry side at fxUV0";
    displacedDry.replace(at, undisplacedDry.size(), "srcPM(uv)");
    framework::CompositionSwitches switches;
    switches.genericInertia = switches.make3D = switches.motionReveal = true;
    const std::string shipped = testsupport::BuildEffectFragment(framework::ComposeMainPass(plugin::kCindervaleFS, switches));
    const std::string before = testsupport::BuildEffectFragment(framework::ComposeMainPass(displacedDry.c_str(), switches));

    struct Size { int w, h, frames; };
    for (const Size size : {Size{kOutW, kOutH, 5}, Size{1280, 720, 2}}) {
        for (int frame = 0; frame < size.frames; ++frame) {
            // A keyed blob with a soft edge drifting right, and a swinging displacement.
            testsupport::TextureInput picture;
            picture.sampler = "inputTexture";
            picture.width = size.w;
            picture.height = size.h;
            for (int y = 0; y < size.h; ++y)
                for (int x = 0; x < size.w; ++x) {
                    const float u = (x + 0.5f) / size.w, v = (y + 0.5f) / size.h;
                    const float d = std::hypot((u - 0.35f - 0.05f * frame) * 16.f / 9.f, v - 0.5f);
                    const float a = std::clamp((0.3f - d) / 0.08f, 0.f, 1.f);
                    const float rgb[3] = {0.3f + 0.6f * u, 0.8f - 0.5f * v, 0.5f + 0.3f * std::sin(u * 20.f)};
                    for (int c = 0; c < 3; ++c) picture.rgba8.push_back(std::uint8_t(std::lround(rgb[c] * a * 255.f)));
                    picture.rgba8.push_back(std::uint8_t(std::lround(a * 255.f)));
                }
            testsupport::TextureInput phys;
            phys.sampler = "physField";
            phys.unit = 5;
            phys.width = kFieldW;
            phys.height = kFieldH;
            phys.rgba = DisplacementField();
            for (size_t i = 0; i < phys.rgba.size(); i += 4) {
                phys.rgba[i + 2] *= std::cos(0.9f * frame);
                phys.rgba[i + 3] *= std::sin(0.9f * frame + 0.4f);
            }
            auto request = [&](const std::string& fragment, float mix) {
                testsupport::RenderRequest r = MainPass();
                r.fragment = fragment;
                r.width = size.w;
                r.height = size.h;
                r.floats["Mix"] = mix;
                r.floats["Volume_3D"] = 0.6f;
                r.floats["Scope"] = 1.f;
                r.floats["fxInertiaPre"] = 0.f;
                r.textures = {picture, phys};
                return testsupport::Render(r);
            };
            const auto now = request(shipped, 1.f), then = request(before, 1.f);
            ASSERT_TRUE(now.ok && then.ok);
            // Compared as the host stores them, 8 bits per channel.
            auto to8 = [](float v) { return std::lround(std::fmin(1.f, std::fmax(0.f, v)) * 255.f); };
            // In float the two may differ in the last bit or two: GL's mix(x, y, 1) is allowed to
            // round as x + (y - x), which still sees the dry side.
            size_t differing = 0;
            float worstFloat = 0.f;
            for (size_t i = 0; i < now.rgba.size(); ++i) {
                differing += to8(now.rgba[i]) != to8(then.rgba[i]);
                worstFloat = std::fmax(worstFloat, std::fabs(now.rgba[i] - then.rgba[i]));
            }
            EXPECT_EQ(differing, 0u) << size.w << " x " << size.h << ", frame " << frame
                                     << ": Mix 1 must not depend on where the dry side is taken";
            EXPECT_LE(worstFloat, 1e-6f) << size.w << " x " << size.h << ", frame " << frame;
            if (frame == 1) {
                // Half-way the dry side shows, so the two must differ there.
                const auto halfNow = request(shipped, 0.5f), halfThen = request(before, 0.5f);
                ASSERT_TRUE(halfNow.ok && halfThen.ok);
                float worst = 0.f;
                for (size_t i = 0; i < halfNow.rgba.size(); ++i) worst = std::fmax(worst, std::fabs(halfNow.rgba[i] - halfThen.rgba[i]));
                EXPECT_GT(worst, 0.05f) << "the displacement does not reach the dry side, so the comparison above proves nothing";
            }
        }
    }
}

}  // namespace
