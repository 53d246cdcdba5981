// The fast debris render passes against the faithful one: the same clip with many pieces
// in flight (written into both instances' state, then simulated alike), for every material
// (each drawn by its own programs): shapes that stretch, glow, snap to a grid and cast
// shadows. The binned pass must give the same bytes in every frame; the layered pass,
// whose layers hold half floats, within one step of a byte.
#include "framework/fx_base.h"
#include "tests/debris/debris_test_util.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"
#include "tests/support/glsl_twins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using testsupport::FrameworkOf;
using testsupport::PluginLibrary;


using testsupport::Fract;

// 96 living pieces all over the frame, near and far, some resting on the floor strip.
debristest::Pieces Swarm() {
    debristest::Pieces pieces(debris::kPieceCount);
    for (int i = 0; i < debris::kPieceCount; ++i) {
        debristest::Piece& p = pieces[size_t(i)];
        p.px = Fract(i * 0.137f + 0.05f);
        p.py = i % 6 == 0 ? 0.03f + 0.01f * (i % 3) : 0.05f + 0.9f * Fract(i * 0.291f);
        p.vx = 0.1f * float(i % 7 - 3);
        p.vy = 0.1f * float(i % 5 - 2);
        p.life = 0.15f + 0.85f * Fract(i * 0.53f);
        p.grav = 0.05f;
        p.ang = 0.3f * i;
        p.spin = 0.5f;
        p.size = 0.015f + 0.06f * Fract(i * 0.71f);
        p.sd = 1.3f * i;
        p.lifeS = 1.f;
        p.z = -0.8f + 2.5f * Fract(i * 0.37f);
        p.tilt = 0.4f * i;
    }
    return pieces;
}

enum class FastPass { kBinned, kLayered, kLayeredTall };

class FastDebris : public ::testing::TestWithParam<std::tuple<FastPass, float>> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(FastDebris, DrawsTheFaithfulPicture) {
    const FastPass pass = std::get<0>(GetParam());
    const float material = std::get<1>(GetParam());
    // The tall clip has three of the layered pass's bands of rows.
    const bool tall = pass == FastPass::kLayeredTall;
    bool fastPassDrew = true;
    auto writeSwarm = [&](int frame, FFInstanceID faithful, FFInstanceID fast) {
        debris::DebrisSystem& fastDebris = FrameworkOf(fast)->DebrisForTesting();
        fastDebris.UseBinnedRenderForTesting(pass == FastPass::kBinned);
        if (frame >= 3) {
            // The frame before this one was drawn by the pass under test.
            const bool drew = pass == FastPass::kBinned ? fastDebris.BinnedRenderReady() && !fastDebris.LayeredRenderUsedLast()
                                                        : fastDebris.LayeredRenderUsedLast();
            fastPassDrew = fastPassDrew && drew;
        }
        if (frame != 2) return;  // the state exists after the first debris frame
        for (FFInstanceID id : {faithful, fast})
            debristest::WritePieces(FrameworkOf(id)->GetDebris().State(), Swarm());
    };
    const auto r = testsupport::CompareFaithfulAndFast(plugin, tall ? 40 : 96, tall ? 140 : 54, tall ? 5 : 6,
                                                       {{"Scope", 1.f}, {"Debris", 1.f}, {"Material", material}}, {},
                                                       writeSwarm);
    EXPECT_FALSE(r.processFailed);
    EXPECT_TRUE(fastPassDrew) << "the pass under test did not draw: nothing would be compared";
    if (pass == FastPass::kBinned) {
        EXPECT_EQ(r.firstDifferentFrame, -1) << r.differingBytes << " bytes differ, by up to "
                                             << r.largestByteDifference;
    } else {
        EXPECT_LE(r.largestByteDifference, 1) << r.differingBytes << " bytes differ, from frame "
                                              << r.firstDifferentFrame;
    }
}

// Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital.
INSTANTIATE_TEST_SUITE_P(Materials, FastDebris,
                         ::testing::Combine(::testing::Values(FastPass::kBinned, FastPass::kLayered),
                                            ::testing::Values(2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == FastPass::kBinned ? "Binned" : "Layered") +
                                    "_" + std::to_string(int(std::get<1>(info.param)));
                         });
// Fragment, Gas Fire and Digital in a clip of three bands.
INSTANTIATE_TEST_SUITE_P(TallClip, FastDebris,
                         ::testing::Combine(::testing::Values(FastPass::kLayeredTall), ::testing::Values(2.f, 7.f, 11.f)),
                         [](const auto& info) { return "Layered_" + std::to_string(int(std::get<1>(info.param))); });

}  // namespace
