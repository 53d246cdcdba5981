// Programs built alongside the frames with the driver's parallel compilation: a main-pass
// variant or a debris program that is still compiling is never drawn with and never
// waited for; the full program draws meanwhile, with the same bytes; without the
// extension the frame compiles what it needs, as it always did.
#include "ffgl/parallel_compile.h"
#include "framework/fx_base.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

namespace {

using ffglex::ParallelCompileMode;
using testsupport::ClipEvent;
using testsupport::PluginLibrary;

class ParallelCompile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    void TearDown() override {
        ffglex::SetParallelCompileModeForTesting(ParallelCompileMode::kDriver);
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

}  // namespace
