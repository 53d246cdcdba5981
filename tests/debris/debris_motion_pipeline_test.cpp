// How debris pieces move when a host drives the plugin: "Ground" and "Collide" each switch
// their own boundaries, and the same second of a clip at 30 and at 120 frames per second
// leaves the pieces in the same places. The input is empty (nothing sheds, no body to
// hit); the test writes its pieces into the instance's state textures after the first
// frame and reads them back after the frames it runs.
#include "framework/fx_base.h"
#include "tests/debris/debris_test_util.h"
#include "tests/debris/program_keeper.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using debristest::Piece;
using debristest::Pieces;
using testsupport::FrameworkOf;
using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kW = 48, kH = 27;
constexpr float kSolid = 3.f;  // "Material" option: row 1 (restitution 0.45, no turbulence)
constexpr float kMidSize = 0.021f;  // Solid's middle size: drag time constant exactly 2.5 s

Piece Flying(float px, float py, float vx, float vy, float grav, float size = kMidSize) {
    Piece p;
    p.px = px, p.py = py, p.vx = vx, p.vy = vy;
    p.life = 1.f, p.grav = grav, p.size = size, p.lifeS = 1.f;
    return p;
}

class DebrisMotionPipeline : public ::testing::Test {
protected:
    // One instance that has drawn debris lives through the suite, so the program cache
    // keeps the programs compiled once for the instances the tests make.
    static void SetUpTestSuite() {
        keeper = new debristest::ProgramKeeper(kW, kH, kSolid, testsupport::SolidPixels(kW, kH, 0, 0, 0, 0));
    }
    static void TearDownTestSuite() {
        delete keeper;
        keeper = nullptr;
    }
    static debristest::ProgramKeeper* keeper;

    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        inst = plugin.Instantiate(kW, kH);
        ASSERT_NE(inst, nullptr);
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Render_Scale", 1.f);
        plugin.SetParamByName(inst, "Debris", 1.f);
        plugin.SetParamByName(inst, "Material", kSolid);
        Frame(0.0);  // makes the state textures
        ASSERT_TRUE(Debris().State().Exist());
    }
    void TearDown() override { EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS); }

    const debris::DebrisSystem& Debris() { return FrameworkOf(inst)->GetDebris(); }

    // One host frame of the empty input at host time `seconds`.
    void Frame(double seconds) {
        plugin.SetTime(inst, seconds);
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    }

    // Replaces every piece: the given ones alive at their indices, all others dead.
    void Place(const std::vector<std::pair<int, Piece>>& alive) {
        Pieces pieces(debris::kPieceCount);
        for (const auto& [i, p] : alive) pieces[size_t(i)] = p;
        debristest::WritePieces(Debris().State(), pieces);
    }
    Piece At(int i) { return debristest::ReadPieces(Debris().State())[size_t(i)]; }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    FFInstanceID inst = nullptr;
    HostTexture input{kW, kH, testsupport::SolidPixels(kW, kH, 0, 0, 0, 0)};
    HostTarget target{kW, kH};
};

debristest::ProgramKeeper* DebrisMotionPipeline::keeper = nullptr;

TEST_F(DebrisMotionPipeline, GroundAndCollideEachSwitchTheirOwnBoundaries) {
    // A heavy piece drops onto the floor and a light one flies at the right wall, eight
    // frames at 30 fps. The floor needs "Ground" above 0.5 and collisions on; the walls
    // need only "Collide" above 0. The two values always differ, so either one read in
    // place of the other changes the outcome.
    struct Case {
        float ground, collide;
        bool floor, walls;
    } cases[] = {{1.f, 1.f, true, true}, {0.f, 1.f, false, true}, {1.f, 0.f, false, false},
                 {0.5f, 0.9f, false, true}, {0.75f, 0.4f, true, true}};
    constexpr int kDrop = 20, kThrow = 70;
    const float floorY = 0.03f + kMidSize * 0.5f;
    double t = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE("Ground " + std::to_string(c.ground) + ", Collide " + std::to_string(c.collide));
        plugin.SetParamByName(inst, "Ground", c.ground);
        plugin.SetParamByName(inst, "Collide", c.collide);
        Place({{kDrop, Flying(0.3f, 0.1f, 0.f, -1.f, 4.9f)}, {kThrow, Flying(0.9f, 0.6f, 2.f, 0.f, 0.06f)}});
        float lowest = 1.f, rightmost = 0.f;
        for (int f = 0; f < 8; ++f) {
            Frame(t += 1.0 / 30.0);
            lowest = std::min(lowest, At(kDrop).py);
            rightmost = std::max(rightmost, At(kThrow).px);
        }
        const Piece drop = At(kDrop), thrown = At(kThrow);
        if (c.floor) {
            EXPECT_GE(lowest, floorY - 1e-6f) << "the floor should hold the falling piece";
            EXPECT_GT(drop.life, 0.f) << "the floor should keep the falling piece in the frame";
        } else {
            EXPECT_LT(lowest, floorY) << "there should be no floor: the falling piece stopped at " << lowest;
        }
        if (c.walls) {
            EXPECT_LE(rightmost, 1.f) << "the right wall should stop the piece";
            EXPECT_LT(thrown.vx, 0.f) << "the right wall should send the piece back";
        } else {
            EXPECT_GT(rightmost, 1.f) << "there should be no wall: the piece stopped at " << rightmost;
        }
    }
}

TEST_F(DebrisMotionPipeline, TheSameClipAtThirtyAndOneHundredTwentyFramesPerSecond) {
    // Three Solid pieces of different sizes (drag time constants 2.5 s, 0.875 s for the
    // smallest and 5.95 s for the largest) in free flight for one second of host time,
    // once as 30 frames and once as 120. Drag, the decay of spin, flip and depth speed and
    // ageing are solved exactly for each step, so the two runs differ only by float
    // rounding. The largest part of that is exp(-dt / tau) rounded just below 1: at 120 fps
    // and a 6 s time constant it shifts the path by about 6e-4 uv in one second, so
    // positions and speeds must agree within 1e-3 (half a pixel at 480 wide) and life
    // within 1e-4. A constant applied per frame rather than per second moves them by a
    // hundredth or more. Angles and depth are summed frame by frame and are left out.
    Piece a = Flying(0.2f, 0.5f, 0.35f, 0.9f, 1.f), b = Flying(0.7f, 0.8f, -0.3f, 0.2f, 0.6f, 0.006f),
          c = Flying(0.5f, 0.4f, 0.1f, 1.2f, 2.f, 0.05f);
    a.spin = 5.f, a.tspd = 3.f, a.vz = 0.6f, a.lifeS = 1.2f;
    b.spin = -2.f, b.tspd = 1.f, b.vz = -0.4f, b.lifeS = 0.7f;
    c.spin = 1.f, c.tspd = -4.f, c.vz = 0.2f, c.lifeS = 1.4f;
    const std::vector<std::pair<int, Piece>> start = {{5, a}, {48, b}, {90, c}};
    const int rates[2] = {30, 120};
    Pieces after[2];
    double t = 0.0;
    for (int r = 0; r < 2; ++r) {
        Place(start);
        for (int f = 1; f <= rates[r]; ++f) Frame(t + double(f) / rates[r]);
        t += 1.0;
        after[r] = debristest::ReadPieces(Debris().State());
    }
    static const char* names[16] = {"px", "py", "vx", "vy", "life", "grav", "ang", "spin",
                                    "size", "sd", "spawned", "lifeS", "z", "vz", "tilt", "tspd"};
    const int compared[] = {0, 1, 2, 3, 4, 7, 13, 15};
    for (const auto& [i, s] : start) {
        const Piece &p30 = after[0][size_t(i)], &p120 = after[1][size_t(i)];
        for (int v : compared)
            EXPECT_NEAR(p30.Data()[v], p120.Data()[v], (v == 4 ? 1e-4f : 1e-3f) * std::max(1.f, std::fabs(p120.Data()[v])))
                << "piece " << i << ": " << names[v] << " after one second at 30 fps against 120 fps";
        // And one second of host time is one second of flight: the exact path of linear
        // drag towards the terminal speed.
        const float sizeMid = 0.5f * (0.012f + 0.03f), tau = 2.5f * std::clamp(s.size / sizeMid, 0.35f, 2.8f);
        const float gv = -s.grav * tau, decay = std::exp(-1.f / tau);
        EXPECT_NEAR(p120.px, s.px + s.vx * tau * (1 - decay), 1e-3f) << "piece " << i << " x after one second";
        EXPECT_NEAR(p120.py, s.py + gv + (s.vy - gv) * tau * (1 - decay), 1e-3f) << "piece " << i << " y after one second";
        EXPECT_NEAR(p120.life, 1.f - 1.f / (2.2f * s.lifeS), 1e-4f) << "piece " << i << " life after one second";
        // The comparison means something only for pieces that flew all the way.
        EXPECT_GT(std::hypot(p120.px - s.px, p120.py - s.py), 0.1f) << "piece " << i << " must travel";
    }
}

}  // namespace
