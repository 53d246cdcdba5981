// The physics pass reading per-texel differences against the direct pass, through the
// whole plugin on a moving clip. The spring and the debris amplify any float rounding, so
// the pictures are compared within 2/255 and the debris by its live pieces and their mean
// position, not byte for byte.
#include "framework/fx_base.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using testsupport::PluginLibrary;

class PhysicsPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_F(PhysicsPaths, PicturesStayWithinTwoLevelsOverALongClipWithoutDebris) {
    const int frames = 120;
    const auto r = testsupport::ComparePhysicsPaths(plugin, 64, 36, frames, {});
    EXPECT_FALSE(r.processFailed);
    EXPECT_EQ(r.frames, frames);
    EXPECT_EQ(r.fastPhysicsFrames, frames) << "the fast instance must read the differences";
    EXPECT_LE(r.largestByteDifference, 2);
    std::printf("largest byte difference over %d frames: %d\n", frames, r.largestByteDifference);
}

TEST_F(PhysicsPaths, DebrisKeepsItsCountAndPlaceWithinATenth) {
    const int frames = 90;
    const auto r = testsupport::ComparePhysicsPaths(plugin, 64, 36, frames,
                                                   {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", 2.f}});
    EXPECT_FALSE(r.processFailed);
    ASSERT_EQ(r.frames, frames);
    EXPECT_EQ(r.fastPhysicsFrames, frames);
    long live[2] = {0, 0};
    int worstCount = 0;
    float worstPlace = 0.f;
    for (int f = 0; f < frames; ++f) {
        const int a = r.livePieces[0][f], b = r.livePieces[1][f];
        live[0] += a;
        live[1] += b;
        // A tenth of the faithful count, at least one piece.
        EXPECT_LE(std::abs(a - b), std::max(1, int(std::ceil(0.1 * a)))) << "frame " << f << ": " << b << " against " << a;
        worstCount = std::max(worstCount, std::abs(a - b));
        if (a > 0 && b > 0) {
            // A tenth of the frame.
            const float d = std::hypot(r.meanX[1][f] - r.meanX[0][f], r.meanY[1][f] - r.meanY[0][f]);
            EXPECT_LE(d, 0.1f) << "frame " << f;
            worstPlace = std::max(worstPlace, d);
        }
    }
    EXPECT_GT(live[0], 0) << "the clip must throw debris";
    EXPECT_LE(std::abs(live[1] - live[0]), 0.1 * double(live[0]));
    std::printf("live pieces over the clip %ld (faithful) %ld (fast); worst frame count difference %d, mean place %g\n",
                live[0], live[1], worstCount, worstPlace);
}

}  // namespace
