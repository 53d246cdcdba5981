// A compositing host calls with premultiplied "over" blending and a scissor box on, and
// maybe a colour mask. The plugin's offscreen passes must not be touched by that state:
// the frames come out as with a clean host state, and the host finds its own values as it
// left them.
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Studio relief shades with the shaders' clock; by default that is the wall clock, which
// would make two renderings of the same frames differ. This program runs it on the host's
// time (decided once per process, so before any instance exists).
const bool kHostTimeClock = [] { return ::setenv("FX_DEMO_CLOCK", "1", 1) == 0; }();

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kW = 64, kH = 16;  // wide, so the 480-texel-wide fields stay short
constexpr int kFrames = 30;

// The per-fragment state a host may leave on, beyond what the common snapshot holds.
struct FragmentState {
    GLboolean blend = 0, scissor = 0, depth = 0, stencil = 0, cull = 0;
    std::array<GLint, 4> blendFunc{};  // src rgb, dst rgb, src alpha, dst alpha
    std::array<GLint, 4> scissorBox{};
    std::array<GLboolean, 4> colourMask{};
    bool operator==(const FragmentState& o) const {
        return blend == o.blend && scissor == o.scissor && depth == o.depth && stencil == o.stencil &&
               cull == o.cull && blendFunc == o.blendFunc && scissorBox == o.scissorBox && colourMask == o.colourMask;
    }
};

FragmentState CaptureFragmentState() {
    FragmentState s;
    s.blend = glIsEnabled(GL_BLEND);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.stencil = glIsEnabled(GL_STENCIL_TEST);
    s.cull = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendFunc[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendFunc[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendFunc[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendFunc[3]);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask.data());
    return s;
}

struct HostStateCase {
    const char* name;
    float renderScale;     // "Full" draws straight into the host, "50%" through the scaled target
    bool alphaMasked;      // the host left alpha writes off: compare colour only
};

class CompositingHostState : public ::testing::TestWithParam<HostStateCase> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }

    // kFrames frames of the moving keyed subject with inertia, motion reveal and studio
    // relief; `compositing` sets the host's state before each call and checks it after.
    std::vector<std::vector<float>> Render(bool compositing) {
        const HostStateCase& c = GetParam();
        HostTarget target(kW, kH);
        FFInstanceID inst = plugin.Instantiate(kW, kH);
        EXPECT_NE(inst, nullptr);
        std::vector<std::vector<float>> frames;
        if (!inst) return frames;
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Inertia", 2.f);
        plugin.SetParamByName(inst, "Motion_Mode", 1.f);
        plugin.SetParamByName(inst, "Studio_3D", 0.7f);
        plugin.SetParamByName(inst, "Render_Scale", c.renderScale);
        for (int f = 0; f < kFrames; ++f) {
            HostTexture input(kW, kH, testsupport::KeyedSubject(kW, kH, f));
            target.Clear(0, 0, 0, 0);
            target.Bind();
            if (compositing) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, kW, kH);
                if (c.alphaMasked) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            }
            const FragmentState before = CaptureFragmentState();
            const auto snapshot = testsupport::CaptureGLState();
            plugin.SetTime(inst, f / 60.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            EXPECT_TRUE(CaptureFragmentState() == before) << "frame " << f;
            EXPECT_TRUE(testsupport::CaptureGLState() == snapshot) << "frame " << f;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f;
            glDisable(GL_BLEND);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            frames.push_back(target.Read());
        }
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        return frames;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(CompositingHostState, FramesMatchThoseOfACleanHost) {
    ASSERT_TRUE(kHostTimeClock);
    const auto clean = Render(false);
    const auto composited = Render(true);
    ASSERT_EQ(clean.size(), composited.size());
    // Over transparent black, "over" blending gives the drawn colour itself; with alpha
    // writes off the host keeps its own alpha and only the colour can be compared.
    const int channels = GetParam().alphaMasked ? 3 : 4;
    int differing = 0;
    float worst = 0.f;
    for (size_t f = 0; f < clean.size(); ++f) {
        float frameWorst = 0.f;
        for (size_t i = 0; i < clean[f].size(); ++i)
            if (int(i % 4) < channels) frameWorst = std::fmax(frameWorst, std::fabs(clean[f][i] - composited[f][i]));
        if (frameWorst > 0.f) ++differing;
        worst = std::fmax(worst, frameWorst);
    }
    EXPECT_EQ(differing, 0) << "largest difference " << worst * 255.f << "/255";
}

INSTANTIATE_TEST_SUITE_P(HostStates, CompositingHostState,
                         ::testing::Values(HostStateCase{"full", 1.f, false}, HostStateCase{"half", 3.f, false},
                                           HostStateCase{"alphaMasked", 1.f, true}),
                         [](const testing::TestParamInfo<HostStateCase>& info) { return std::string(info.param.name); });

}  // namespace
