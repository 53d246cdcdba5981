// The debris state and atlas targets: made at their sizes and formats and cleared, with
// the host's bindings left alone; a failure while making any one of the ten leaves none
// behind and reports failure.
#include "debris/debris_state.h"
#include "tests/debris/debris_test_util.h"

#include <gtest/gtest.h>

namespace {

// Asks the driver for level 0's actual internal format, and leaves GL_TEXTURE_2D bound to 0
// instead of restoring the earlier binding.
GLint TextureFormat(GLuint texture) {
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return format;
}

TEST(DebrisState, MadeClearedAtTheirSizesWithTheBindingsKept) {
    testsupport::MainContext();
    debris::StateTargets state;
    {
        // Scoped to Create() alone, because the texture reads further down change bindings
        // themselves.
        fieldtest::StateProbe probe;
        ASSERT_TRUE(state.Create());
        probe.Check();
    }
    ASSERT_TRUE(state.Exist());
    // StateTexture(k) gives the current set only, so the second pass, after a flip, checks the
    // other one.
    for (int flip = 0; flip < 2; ++flip, state.Flip()) {
        for (int k = 0; k < debris::kStateTextures; ++k) {
            const fieldtest::Field f = fieldtest::Read(state.StateTexture(k));
            EXPECT_EQ(f.width, 96);
            EXPECT_EQ(f.height, 1);
            EXPECT_EQ(TextureFormat(state.StateTexture(k)), GL_RGBA32F);
            // An all-zero texel has life 0, a dead piece.
            for (int c = 0; c < 4; ++c) EXPECT_EQ(f.MaxAbs(c), 0.f);
        }
        const fieldtest::Field atlas = fieldtest::Read(state.AtlasTexture());
        // 12 × 8 tiles of 32 texels, one for each of the 96 pieces.
        EXPECT_EQ(atlas.width, 384);
        EXPECT_EQ(atlas.height, 256);
        EXPECT_EQ(TextureFormat(state.AtlasTexture()), GL_RGBA8);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(atlas.MaxAbs(c), 0.f);
    }
    state.Release();
    EXPECT_FALSE(state.Exist());
}

TEST(DebrisState, AFailureWhileMakingAnyTargetLeavesNoneAndReportsIt) {
    testsupport::MainContext();
    // The index is zero-based; another target needs a higher bound here.
    for (int failAt = 0; failAt < 10; ++failAt) {
        SCOPED_TRACE(failAt);
        // Taken before anything is made, so both checks below share one baseline.
        const fieldtest::LiveNames names;
        debris::StateTargets state;
        state.FailCreationAtForTesting(failAt);
        EXPECT_FALSE(state.Create());
        EXPECT_FALSE(state.Exist());
        names.ExpectNoNewNames();
        // Retried on the same object without Release(), so a failed Create() must leave it
        // reusable.
        EXPECT_TRUE(state.Create()) << "the failure was for one attempt only";
        state.Release();
        names.ExpectNoNewNames();
    }
}

}  // namespace
