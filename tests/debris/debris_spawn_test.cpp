// Where the simulation lets pieces break off, driven directly with hand-made fields: a
// body whose wide mask blur rises from one side of the frame to the other has its blurred
// outline across the middle. A fast body sheds only on that outline where the picture is
// nearly opaque and where the motion history shows movement; a still one sheds nothing
// but drips from its underside, and only for materials that drip.
#include "debris/debris_simulation.h"
#include "debris/debris_simulation_fs.h"
#include "tests/debris/debris_test_util.h"

#include <gtest/gtest.h>

namespace {

using debristest::Pieces;
using fieldtest::Image;

constexpr int kW = 64, kH = 64;
constexpr float kAspect = 16.f / 9.f;

enum class Ramp { AlongX, AlongY };

class DebrisSpawnTest : public debristest::SimulationFixture {
protected:

    // The wide blur b runs from 1 to 0 along x (the body lies on the left, its outline
    // faces right) or from 0 to 1 along y (the body lies above, its outline faces down:
    // the underside), so the blurred outline is the band 0.175 … 0.825. The picture is opaque
    // for x < 0.5 and has alpha `rightAlpha` beyond. bodyVel in uv per second.
    void MakeFields(Ramp ramp, float bvx, float bvy, float motionHistory, float rightAlpha = 1.f) {
        Image pic(kW, kH), m(kW, kH), v(kW, kH, {bvx, bvy, 0, 0}), mo(kW, kH, {motionHistory, 0, 0, 0});
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float u = (ramp == Ramp::AlongX ? x + 0.5f : y + 0.5f) / float(ramp == Ramp::AlongX ? kW : kH);
                const float b = ramp == Ramp::AlongX ? 1.f - u : u;
                m.Set(x, y, {b > 0.5f ? 1.f : 0.f, b, b, 0.5f});
                const float a = x < kW / 2 ? 1.f : rightAlpha;
                pic.Set(x, y, {0.6f * a, 0.4f * a, 0.2f * a, a});
            }
        DeleteFields();
        picture = fieldtest::MakeTexture(pic, GL_RGBA8);
        mask = fieldtest::MakeTexture(m);
        phys = fieldtest::MakeTexture(v);
        motion = fieldtest::MakeTexture(mo);
    }

    // Runs frames and returns every birth seen (the pieces with `spawned` set).
    Pieces Run(const debris::MaterialRow& row, int frames, bool useMotion = true, float amount = 1.f) {
        Pieces births;
        for (int f = 0; f < frames; ++f) {
            debris::SimulationInputs in;
            in.picture = picture;
            in.maskField = mask;
            in.physField = phys;
            in.motionField = motion;
            in.useMotion = useMotion;
            in.amount = amount;
            in.aspect = kAspect;
            in.seed = float((++frame) % 9973) * 0.61803f + 1.f;
            sim.Run(fieldtest::Quad(), state, in, row);
            state.Flip();
            for (const auto& p : debristest::ReadPieces(state))
                if (p.spawned == 1.f) births.push_back(p);
        }
        return births;
    }
    int Living() const {
        int n = 0;
        for (const auto& p : debristest::ReadPieces(state)) n += p.life > 0 ? 1 : 0;
        return n;
    }

};

TEST_F(DebrisSpawnTest, FastBodyShedsOnlyOnItsOpaqueBlurredOutline) {
    MakeFields(Ramp::AlongX, 0.5f, 0.f, 1.f, 0.4f);
    const Pieces births = Run(debris::kMaterialTable[0], 6);
    ASSERT_GT(births.size(), 20u);
    for (const auto& p : births) {
        // Edge ≥ 0.35 keeps |b − 0.5| ≤ 0.325, b = 1 − x; alpha ≥ 0.6 keeps x < 0.5.
        EXPECT_GE(p.px, 0.175f - 0.01f);
        EXPECT_LT(p.px, 0.5f + 0.01f);
        EXPECT_EQ(p.life, 1.f);
        EXPECT_EQ(p.z, 0.f);
        EXPECT_GT(p.vx, 0.f) << "thrown with the body and the outward pop";
        EXPECT_GE(p.size, debris::kMaterialTable[0].mSizeMin * 0.4f);
        EXPECT_LE(p.size, debris::kMaterialTable[0].mSizeMax * 2.f);
        EXPECT_GE(p.lifeS, 0.6f);
        EXPECT_LE(p.lifeS, 1.4f);
    }
}

TEST_F(DebrisSpawnTest, NoMotionHistoryNoPieces) {
    MakeFields(Ramp::AlongX, 0.5f, 0.f, 0.2f);
    EXPECT_TRUE(Run(debris::kMaterialTable[0], 4).empty());
    // Without motion analysis the history is not consulted.
    EXPECT_FALSE(Run(debris::kMaterialTable[0], 4, false).empty());
}

TEST_F(DebrisSpawnTest, DebrisZeroSpawnsNothing) {
    MakeFields(Ramp::AlongX, 0.5f, 0.f, 1.f);
    EXPECT_TRUE(Run(debris::kMaterialTable[0], 4, true, 0.f).empty());
}

TEST_F(DebrisSpawnTest, StillBodyShedsNothingButDrips) {
    struct Case {
        int row;
        bool drips;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(state.Create());
        // The outline runs across the frame with the body above it: its underside.
        MakeFields(Ramp::AlongY, 0.f, 0.f, 1.f);
        const Pieces births = Run(debris::kMaterialTable[c.row], 8);
        if (!c.drips) {
            EXPECT_TRUE(births.empty());
            EXPECT_EQ(Living(), 0);
            continue;
        }
        ASSERT_FALSE(births.empty());
        for (const auto& p : births) {
            EXPECT_EQ(p.vx, 0.f);
            EXPECT_EQ(p.vy, -0.05f);
            EXPECT_EQ(p.vz, 0.f);
            EXPECT_GE(p.py, 0.175f - 0.01f);
            EXPECT_LE(p.py, 0.825f + 0.01f) << "on the outline";
        }
        // The same body seen from the side (outline facing left) drips nothing.
        ASSERT_TRUE(state.Create());
        MakeFields(Ramp::AlongX, 0.f, 0.f, 1.f);
        EXPECT_TRUE(Run(debris::kMaterialTable[c.row], 8).empty());
    }
}

}  // namespace
