// Which main program draws: a variant has a wrapper feature compiled in exactly when the
// wrapper would run it this frame (Inertia above 0, Studio_3D above 0.001, Volume_3D not
// 0, motion reveal on), and draws the same bytes as the full program just above each
// threshold, where leaving the feature out would show.
#include "framework/fx_base.h"
#include "plugin/imag_cindervale.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::PluginLibrary;
using testsupport::Setting;

// What the program that draws the main pass has compiled in, seen from its active
// uniforms: a feature compiled out leaves its uniform unread, and the compiler drops it.
struct Compiled {
    bool inertia = false;       // reads Inertia
    bool inertiaField = false;  // reads the per-frame low-pass of the displacement
    bool studio = false;        // reads Studio_3D
    bool reveal = false;        // reads the reveal field
    bool volume = false;        // reads Volume_3D
    bool operator==(const Compiled& o) const {
        return inertia == o.inertia && inertiaField == o.inertiaField && studio == o.studio && reveal == o.reveal &&
               volume == o.volume;
    }
};

std::string Describe(const Compiled& c) {
    std::ostringstream s;
    s << "inertia " << (c.inertia ? "in" : "out") << ", inertia low-pass field " << (c.inertiaField ? "in" : "out")
      << ", studio 3D " << (c.studio ? "in" : "out") << ", motion reveal " << (c.reveal ? "in" : "out")
      << ", volume relief " << (c.volume ? "in" : "out");
    return s.str();
}

// The colour grade, recording what the drawing program holds just before it draws.
class DrawingProgramProbe : public IMAG_Cindervale {
public:
    void BeforeMainDraw() override {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        auto reads = [&](const char* name) { return glGetUniformLocation(GLuint(program), name) >= 0; };
        last.inertia = reads("Inertia");
        last.inertiaField = reads("inertiaField");
        last.studio = reads("Studio_3D");
        last.reveal = reads("revealField");
        last.volume = reads("Volume_3D");
    }
    Compiled last;
};

class MainProgramChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
};

// A subject on a transparent background that moves for a few frames, drawn at a viewport
// that may be larger than the target (the main pass is then clipped to it, which keeps
// the big-output rows cheap).
Compiled DrawAndProbe(DrawingProgramProbe& probe, const HostTarget& target, int viewportW, int viewportH,
                      double& clock) {
    FFGLViewportStruct vp{0, 0, FFUInt32(viewportW), FFUInt32(viewportH)};
    probe.Resize(&vp);
    for (int frame = 0; frame < 2; ++frame) {
        testsupport::HostTexture input(target.Width(), target.Height(),
                                       testsupport::MovingFigure(target.Width(), target.Height(), frame));
        probe.SetTime(clock += 1.0 / 30.0);
        glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
        glViewport(0, 0, viewportW, viewportH);
        FFGLTextureStruct record = input.Record();
        FFGLTextureStruct* inputs[1] = {&record};
        ProcessOpenGLStruct frameRecord{1, inputs, target.Fbo()};
        EXPECT_EQ(probe.ProcessOpenGL(&frameRecord), FF_SUCCESS);
    }
    return probe.last;
}

TEST_F(MainProgramChoice, AFeatureIsCompiledInExactlyWhereTheWrapperRunsIt) {
    // Volume_3D defaults to 0, Studio_3D to 0, Inertia to 1, Motion_Mode to "No Motion".
    const struct {
        const char* what;
        std::vector<Setting> settings;
        bool big;
        Compiled expected;
    } cases[] = {
        {"defaults", {}, false, {true, false, false, false, false}},
        {"Inertia 0", {{"Inertia", 0.f}}, false, {false, false, false, false, false}},
        {"Inertia just above 0", {{"Inertia", 0.0001f}}, false, {true, false, false, false, false}},
        {"Studio_3D at 0.001", {{"Studio_3D", 0.001f}}, false, {true, false, false, false, false}},
        {"Studio_3D just above 0.001", {{"Studio_3D", 0.0011f}}, false, {true, false, true, false, false}},
        {"Volume_3D just above 0", {{"Volume_3D", 0.0001f}}, false, {true, false, false, false, true}},
        {"motion reveal with Motion at 0.001", {{"Motion_Mode", 1.f}, {"Motion", 0.001f}}, false,
         {true, false, false, false, false}},
        {"motion reveal with Motion just above 0.001", {{"Motion_Mode", 1.f}, {"Motion", 0.0011f}}, false,
         {true, false, false, true, false}},
        {"Motion 1 under \"No Motion\"", {{"Motion_Mode", 0.f}, {"Motion", 1.f}}, false,
         {true, false, false, false, false}},
        {"every feature", {{"Inertia", 2.f}, {"Studio_3D", 1.f}, {"Volume_3D", 1.f}, {"Motion_Mode", 1.f}}, false,
         {true, false, true, true, true}},
        // Above four million render pixels the displacement comes from the per-frame pass.
        {"big output", {{"Render_Scale", 1.f}}, true, {true, true, false, false, false}},
        {"big output, Inertia 0", {{"Render_Scale", 1.f}, {"Inertia", 0.f}}, true,
         {false, false, false, false, false}},
    };
    HostTarget target(48, 27);
    for (const bool faithful : {false, true}) {
        DrawingProgramProbe probe;
        FFGLViewportStruct vp{0, 0, 48, 27};
        ASSERT_EQ(probe.InitGL(&vp), FF_SUCCESS);
        probe.UseFaithfulPathsForTesting(faithful);
        double clock = 1.0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (faithful ? ", faithful paths" : ""));
            for (const char* name : {"Inertia", "Studio_3D", "Volume_3D", "Motion_Mode", "Motion", "Render_Scale"})
                probe.GetParam(name)->SetValue(probe.GetParam(name)->GetDefault());
            for (const Setting& s : c.settings) probe.GetParam(s.first.c_str())->SetValue(s.second);
            const Compiled got = DrawAndProbe(probe, target, c.big ? 2688 : 48, c.big ? 1512 : 27, clock);
            const Compiled want = faithful ? Compiled{true, true, true, true, true} : c.expected;
            EXPECT_TRUE(got == want) << "the main pass drew with " << Describe(got) << "; expected "
                                     << Describe(want);
            EXPECT_EQ(probe.DrewWithVariant(), !faithful) << "variant or full program, the wrong one drew";
        }
        probe.DeInitGL();
    }
}

// Just above each threshold the feature changes the picture, so a variant that left it out
// would differ from the full program there; the fast path must not.
TEST_F(MainProgramChoice, JustAboveEachThresholdTheVariantDrawsTheFullProgramsBytes) {
    const struct {
        const char* what;
        std::vector<Setting> settings;
        Setting off;  // the same feature switched off
    } cases[] = {
        {"Inertia 0.1", {{"Inertia", 0.1f}}, {"Inertia", 0.f}},
        {"Studio_3D 0.02", {{"Studio_3D", 0.02f}}, {"Studio_3D", 0.001f}},
        {"Volume_3D 0.02", {{"Volume_3D", 0.02f}}, {"Volume_3D", 0.f}},
        {"Motion 0.02", {{"Motion_Mode", 1.f}, {"Motion", 0.02f}}, {"Motion", 0.001f}},
    };
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 64, kH = 36, kFrames = 8;
    // Held through the test so that the programs every instance shares stay compiled.
    const FFInstanceID keeper = plugin.Instantiate(kW, kH);
    ASSERT_NE(keeper, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto same = testsupport::CompareFaithfulAndFast(plugin, kW, kH, kFrames, c.settings);
        EXPECT_FALSE(same.processFailed);
        EXPECT_EQ(same.fastVariantFrames, kFrames);
        EXPECT_EQ(same.firstDifferentFrame, -1)
            << c.what << ": the fast path differs from the full program in " << same.differingBytes
            << " bytes, by up to " << same.largestByteDifference << "; its variant leaves out a feature that is on";
        // The faithful instance keeps the feature, the other has it switched off.
        const Setting off = c.off;
        const auto without = testsupport::CompareFaithfulAndFast(
            plugin, kW, kH, kFrames, c.settings, {},
            [&](int, FFInstanceID, FFInstanceID other) { plugin.SetParamByName(other, off.first, off.second); });
        EXPECT_GT(without.differingBytes, 0) << c.what << " does not change the picture: this row proves nothing";
    }
    EXPECT_EQ(plugin.Deinstantiate(keeper), FF_SUCCESS);
}

}  // namespace
