// Programs built alongside the frames with the driver's parallel compilation: a main-pass
// variant or a debris program that is still compiling is never drawn with and never
// waited for in a live host; the full program draws meanwhile, with the same bytes; the
// reveal shows its warm-up picture until its program is built; reproducible renders wait
// for the programs that change the picture; without the extension the frame compiles what
// it needs, as it always did, and no entry point of the extension is called.
//
// llvmpipe and zink report every program built at once, so "still compiling" is played
// by ParallelCompileMode::kHoldUnfinished: started programs stay unfinished until the
// mode returns to kDriver (a wait still completes them, as a real driver's would).
#include "ffgl/parallel_compile.h"
#include "framework/fx_base.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ffglex::ParallelCompileMode;
using ffglex::ProgramWaitMode;
using testsupport::ClipEvent;
using testsupport::PluginLibrary;

class ParallelCompile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    void TearDown() override {
        ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
        ffglex::SetProgramWaitModeForTesting(ProgramWaitMode::kFollowClock);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
};

// Studio_3D switched on at frame 2 while the driver "still compiles" until frame 5: the
// frames in between draw with the full program, byte for byte what the variant draws,
// and the variant takes over as soon as it is built.
TEST_F(ParallelCompile, AVariantStillCompilingIsNotDrawnAndTheFullProgramDrawsTheSameBytes) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 48, kH = 27, kFrames = 8, kBuiltAt = 5;
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kHoldUnfinished);
    const auto clip = testsupport::CompareFaithfulAndFast(
        plugin, kW, kH, kFrames, {}, {{2, {{"Studio_3D", 1.f}}}}, [&](int frame, FFInstanceID, FFInstanceID) {
            if (frame == kBuiltAt) ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
        });
    EXPECT_FALSE(clip.processFailed);
    EXPECT_EQ(clip.firstDifferentFrame, -1) << "the full program, drawing while the variant compiles, differs in "
                                            << clip.differingBytes << " bytes";
    EXPECT_EQ(clip.fastVariantFrames, kFrames - kBuiltAt)
        << "a variant was drawn before it was built, or not used once it was";
}

// Without the extension nothing is started ahead: each frame's variant is compiled when
// first needed and draws in that frame, as before.
TEST_F(ParallelCompile, WithoutTheExtensionTheFrameCompilesItsVariantAsBefore) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 48, kH = 27, kFrames = 5;
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kAbsent);
    const auto clip = testsupport::CompareFaithfulAndFast(plugin, kW, kH, kFrames, {},
                                                          {{2, {{"Studio_3D", 1.f}, {"Motion_Mode", 1.f}}}});
    EXPECT_FALSE(clip.processFailed);
    EXPECT_EQ(clip.firstDifferentFrame, -1);
    EXPECT_EQ(clip.fastVariantFrames, kFrames);
}

// Debris switched on while its programs compile: those frames show the picture without
// pieces (the faithful render program is not built in their place), and the simulation
// starts with the first frame that has every program.
TEST_F(ParallelCompile, DebrisStartsOnTheFirstFrameItsProgramsAreBuiltWithoutWaitingForThem) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 48, kH = 27, kFrames = 7, kBuiltAt = 4;
    ffglex::SetProgramWaitModeForTesting(ProgramWaitMode::kNoWait);  // a live host
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kHoldUnfinished);
    bool debrisBeforeBuilt = false;
    bool readyBeforeBuilt = false;
    std::uint32_t stepsAtEnd = 0;
    FXBase* fast = nullptr;
    const auto clip = testsupport::CompareFaithfulAndFast(
        plugin, kW, kH, kFrames, {{"Scope", 1.f}}, {{1, {{"Debris", 1.f}, {"Material", 2.f}}}},
        [&](int frame, FFInstanceID, FFInstanceID fastId) {
            fast = testsupport::FrameworkOf(fastId);
            if (frame > 1 && frame <= kBuiltAt) {
                debrisBeforeBuilt = debrisBeforeBuilt || fast->UsedDebrisTarget();
                readyBeforeBuilt = readyBeforeBuilt || fast->GetDebris().ProgramsReady();
            }
            if (frame == kBuiltAt) ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
            stepsAtEnd = fast->GetDebris().FrameCount();
        });
    EXPECT_FALSE(clip.processFailed);
    EXPECT_FALSE(debrisBeforeBuilt) << "the debris ran before its programs were built";
    EXPECT_FALSE(readyBeforeBuilt) << "a debris program was built inside a frame, waiting for the compile";
    // The frames without pieces are the same bytes; those with pieces are drawn by the
    // layered debris render, whose half-float layers keep them within a step of a byte.
    EXPECT_TRUE(clip.firstDifferentFrame == -1 || clip.firstDifferentFrame >= kBuiltAt) << clip.firstDifferentFrame;
    EXPECT_LE(clip.largestByteDifference, 1);
    ASSERT_NE(fast, nullptr);
    // Frames kBuiltAt … kFrames − 2 have run when the hook sees the last frame.
    EXPECT_EQ(stepsAtEnd, std::uint32_t(kFrames - 1 - kBuiltAt)) << "the simulation did not start at once";
}

// The displacement copy built and variants in use, then a switch to a combination whose
// variant nobody started (Studio 3D with Inertia 0), held compiling for four frames: those
// frames are drawn by the full program with every uniform, byte for byte the faithful
// path's, and the variant takes over once built. A variant drawn while it compiles gets
// no uniforms (its locations cannot be asked for yet) and draws a different picture.
TEST_F(ParallelCompile, ASwitchToAVariantNotYetBuiltDrawsTheSamePictureWhileItCompiles) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 48, kH = 27, kFrames = 10, kSwitchAt = 3, kBuiltAt = 7;
    int variantFramesBeforeSwitch = 0;
    const auto clip = testsupport::CompareFaithfulAndFast(
        plugin, kW, kH, kFrames, {}, {{kSwitchAt, {{"Studio_3D", 1.f}, {"Inertia", 0.f}}}},
        [&](int frame, FFInstanceID, FFInstanceID fast) {
            if (frame == kSwitchAt) {
                variantFramesBeforeSwitch = testsupport::FrameworkOf(fast)->DrewWithVariant() ? 1 : 0;
                ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kHoldUnfinished);
            }
            if (frame == kBuiltAt) ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
        });
    EXPECT_FALSE(clip.processFailed);
    EXPECT_EQ(variantFramesBeforeSwitch, 1) << "no variant (and so no displacement copy) before the switch";
    EXPECT_EQ(clip.firstDifferentFrame, -1) << clip.differingBytes << " bytes differ, up to " << clip.largestByteDifference;
    EXPECT_EQ(clip.fastVariantFrames, kSwitchAt + (kFrames - kBuiltAt))
        << "a variant was drawn while it compiled, or not used once built";
}

// Motion reveal on from the first frame while its program builds. The frames meanwhile
// show the reveal's warm-up picture, as with a compile in the frame, never the full
// effect: a program built within the warm-up (two frames) gives the same clip byte for
// byte; one built later gives the same clip when nothing moved meanwhile (the field of a
// compile in the frame is empty then too).
TEST_F(ParallelCompile, RevealStillCompilingShowsTheWarmUpPictureOfACompileInTheFrame) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 48, kH = 27, kFrames = 9;
    const std::vector<testsupport::Setting> reveal = {{"Motion_Mode", 1.f}, {"Motion", 1.f}};
    ffglex::SetProgramWaitModeForTesting(ProgramWaitMode::kNoWait);  // a live host
    const struct {
        int builtAt, firstMovingFrame;
    } cases[] = {{2, 0}, {1, 0}, {6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE("built at frame " + std::to_string(c.builtAt));
        ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kAbsent);
        const auto inFrame = testsupport::RenderClip(plugin, kW, kH, kFrames, reveal, {}, c.firstMovingFrame);
        ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kHoldUnfinished);
        bool revealBuiltEarly = false;
        const auto held = testsupport::RenderClip(plugin, kW, kH, kFrames, reveal, {}, c.firstMovingFrame,
                                                  [&](int frame, FFInstanceID inst) {
                                                      if (frame == c.builtAt)
                                                          ffglex::SetParallelCompileModeForTesting(
                                                              ParallelCompileMode::kDriver);
                                                      if (frame > 0 && frame <= c.builtAt)
                                                          revealBuiltEarly = revealBuiltEarly ||
                                                              testsupport::FrameworkOf(inst)->GetRevealField().IsCompiled();
                                                  });
        ASSERT_EQ(held.size(), size_t(kFrames));
        EXPECT_FALSE(revealBuiltEarly) << "the reveal program was waited for";
        const auto d = testsupport::CompareFrames(inFrame, held);
        EXPECT_EQ(d.firstDifferentFrame, -1)
            << d.differentFrames << " frames differ in " << d.differingBytes << " bytes, up to " << d.largestByteDifference;
    }
}

// Reproducible renders (the host clock) wait for the programs that change the picture:
// with the reveal and the debris held compiling for six frames, every frame is byte for
// byte the frame of a compile in the frame, so the files do not depend on the driver's
// speed. A live host instead starts them late (see above).
TEST_F(ParallelCompile, ReproducibleRendersWaitForTheRevealAndDebrisPrograms) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    constexpr int kW = 48, kH = 27, kFrames = 12, kBuiltAt = 6;
    ASSERT_TRUE(ffglex::FramesWaitForPrograms()) << "the tests run on the host clock";
    const std::vector<testsupport::Setting> settings = {{"Motion_Mode", 1.f}, {"Motion", 0.7f}, {"Scope", 1.f}};
    const std::vector<ClipEvent> events = {{1, {{"Debris", 1.f}, {"Material", 2.f}}}};
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kAbsent);
    const auto inFrame = testsupport::RenderClip(plugin, kW, kH, kFrames, settings, events);
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kHoldUnfinished);
    const auto held = testsupport::RenderClip(plugin, kW, kH, kFrames, settings, events, 0, [&](int frame, FFInstanceID) {
        if (frame == kBuiltAt) ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
    });
    ASSERT_EQ(held.size(), size_t(kFrames));
    const auto d = testsupport::CompareFrames(inFrame, held);
    EXPECT_EQ(d.firstDifferentFrame, -1)
        << d.differentFrames << " frames differ in " << d.differingBytes << " bytes, up to " << d.largestByteDifference;
}

// A context whose extension list lacks the extension (the Mac's 4.1 core context is one).
// The list is filtered where the plugin reads it, so nothing but the driver's answer
// decides: no entry point of the extension may be called (thread count, completion
// status), and every picture is that of the synchronous path.
namespace hidden {

PFN_fx_glGetStringi realGetStringi = nullptr;
PFN_fx_glGetProgramiv realGetProgramiv = nullptr;
PFN_fx_glMaxShaderCompilerThreadsKHR realThreadsKHR = nullptr;
PFN_fx_glMaxShaderCompilerThreadsARB realThreadsARB = nullptr;
int extensionCalls = 0;

const GLubyte* FXGL_APIENTRY GetStringi(GLenum name, GLuint index) {
    const GLubyte* text = realGetStringi(name, index);
    if (name == GL_EXTENSIONS && text &&
        std::strstr(reinterpret_cast<const char*>(text), "_parallel_shader_compile") != nullptr)
        return reinterpret_cast<const GLubyte*>("GL_FX_hidden_extension");
    return text;
}
void FXGL_APIENTRY GetProgramiv(GLuint program, GLenum pname, GLint* params) {
    if (pname == GL_COMPLETION_STATUS_KHR) ++extensionCalls;
    realGetProgramiv(program, pname, params);
}
void FXGL_APIENTRY ThreadsKHR(GLuint count) {
    ++extensionCalls;
    if (realThreadsKHR) realThreadsKHR(count);
}
void FXGL_APIENTRY ThreadsARB(GLuint count) {
    ++extensionCalls;
    if (realThreadsARB) realThreadsARB(count);
}

// Puts the filters in front of the loaded functions for its lifetime; the contexts'
// answers are asked again inside and after.
class HiddenExtension {
public:
    HiddenExtension() {
        realGetStringi = fx_glGetStringi;
        realGetProgramiv = fx_glGetProgramiv;
        realThreadsKHR = fx_glMaxShaderCompilerThreadsKHR;
        realThreadsARB = fx_glMaxShaderCompilerThreadsARB;
        fx_glGetStringi = GetStringi;
        fx_glGetProgramiv = GetProgramiv;
        fx_glMaxShaderCompilerThreadsKHR = ThreadsKHR;
        fx_glMaxShaderCompilerThreadsARB = ThreadsARB;
        extensionCalls = 0;
        ffglex::ForgetParallelCompileAnswersForTesting();
    }
    ~HiddenExtension() {
        fx_glGetStringi = realGetStringi;
        fx_glGetProgramiv = realGetProgramiv;
        fx_glMaxShaderCompilerThreadsKHR = realThreadsKHR;
        fx_glMaxShaderCompilerThreadsARB = realThreadsARB;
        ffglex::ForgetParallelCompileAnswersForTesting();
    }
};

}  // namespace hidden

TEST_F(ParallelCompile, AContextWithoutTheExtensionCallsNoneOfItsEntryPointsAndDrawsTheSynchronousPictures) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    ASSERT_NE(fx_glGetStringi, nullptr);
    constexpr int kW = 48, kH = 27, kFrames = 8;
    // Every program that can be started alongside the frames is asked for: reveal from the
    // start, then the studio variant, then debris.
    const std::vector<testsupport::Setting> settings = {{"Motion_Mode", 1.f}, {"Motion", 0.8f}, {"Scope", 1.f}};
    const std::vector<ClipEvent> events = {{2, {{"Studio_3D", 1.f}}}, {3, {{"Debris", 1.f}, {"Material", 9.f}}}};
    ffglex::SetProgramWaitModeForTesting(ProgramWaitMode::kNoWait);  // a live host: nothing waited for
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kAbsent);
    const auto synchronous = testsupport::RenderClip(plugin, kW, kH, kFrames, settings, events);
    ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
    std::vector<std::vector<unsigned char>> withoutExtension;
    bool available = true;
    {
        hidden::HiddenExtension hide;
        available = ffglex::ParallelCompileAvailable();
        withoutExtension = testsupport::RenderClip(plugin, kW, kH, kFrames, settings, events);
    }
    EXPECT_FALSE(available) << "the extension was found in a list without it";
    EXPECT_EQ(hidden::extensionCalls, 0) << "entry points of a missing extension were called";
    const auto d = testsupport::CompareFrames(synchronous, withoutExtension);
    EXPECT_EQ(d.firstDifferentFrame, -1)
        << d.differentFrames << " frames differ in " << d.differingBytes << " bytes, up to " << d.largestByteDifference;
}

}  // namespace
