// The debris simulation pass driven directly with hand-written state and simple fields:
// a living piece follows a CPU model of the update frame by frame (floor bounce and
// settling, walls with and without collisions, the body's surface, dying beyond the
// bounds, depth limits), the same second at 30 and 120 frames per second lands in the
// same place, and the pass leaves the GL state alone.
#include "debris/debris_simulation.h"
#include "debris/debris_simulation_fs.h"
#include "tests/debris/debris_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using debristest::Piece;
using debristest::Pieces;
using debristest::Surroundings;
using fieldtest::Image;

constexpr int kProbe = 37;  // the piece under test; all others stay dead
// The body mask varies only along x, so four identical rows are enough height for the fields.
constexpr int kFieldW = 64, kFieldH = 4;

// Each test makes the fields first, uploads the pieces, then calls Step and reads them back. Step
// only reuses the textures that MakeFields left in the fixture, so a change of surroundings other
// than dt, aspect, collide or ground needs new fields.
class DebrisSimulationTest : public debristest::SimulationFixture {
protected:

    // Uniform fields from the surroundings; the picture is opaque.
    void MakeFields(const Surroundings& s) {
        Image m(kFieldW, kFieldH), v(kFieldW, kFieldH, {s.bodyVel[0], s.bodyVel[1], 0, 0});
        // The wide blur is taken at texel centres. With wide0 0.2 and slope 0.5 it runs from about
        // 0.204 in the first column to about 0.696 in the last.
        for (int y = 0; y < kFieldH; ++y)
            for (int x = 0; x < kFieldW; ++x)
                m.Set(x, y, {s.coverage, s.smallBlur, s.wide0 + s.wideSlope * (x + 0.5f) / kFieldW, 0});
        // The table-driven test calls this once per case, so the previous textures have to go
        // before their handles are overwritten.
        DeleteFields();
        picture = fieldtest::MakeTexture(Image(8, 8, {1, 1, 1, 1}), GL_RGBA8);
        mask = fieldtest::MakeTexture(m);
        phys = fieldtest::MakeTexture(v);
    }

    // The amount defaults to 0, which keeps births out: the other pieces stay dead, and a probe
    // that dies is not replaced by a new piece.
    void Step(const Surroundings& s, const debris::MaterialRow& row, float amount = 0.f) {
        debris::SimulationInputs in;
        in.picture = picture;
        in.maskField = mask;
        in.physField = phys;
        in.dt = s.dt;
        in.amount = amount;
        in.aspect = s.aspect;
        in.collide = s.collide;
        in.ground = s.ground;
        // The counter is advanced before use and is not reset between cases, so each step gets a
        // different seed; count 1 gives 1.61803.
        in.seed = 1.f + 0.61803f * float(++frame);
        sim.Run(fieldtest::Quad(), state, in, row);
        // Run writes the textures that are not current. Without the flip, ReadPieces would return
        // the state from before the step.
        state.Flip();
    }

};

// The tolerance is absolute for values up to 1 and relative above that: at 2e-4, an sd of 40 may
// differ by 0.008. A failed ASSERT leaves only this helper, so callers must look at
// HasFatalFailure themselves.
void ExpectNear(const Piece& gpu, const Piece& cpu, float tol, int frame) {
    // The labels must keep the order of Piece::Data(), because one index picks both the value and
    // its name.
    static const char* names[16] = {"px", "py", "vx", "vy", "life", "grav", "ang", "spin",
                                    "size", "sd", "spawned", "lifeS", "z", "vz", "tilt", "tspd"};
    for (int c = 0; c < 16; ++c) {
        const float scale = std::max(1.f, std::fabs(cpu.Data()[c]));
        ASSERT_NEAR(gpu.Data()[c], cpu.Data()[c], tol * scale) << names[c] << " after frame " << frame;
    }
}

// Returns a copy, so a test can change a parameter such as mTurb without touching the shared
// table.
debris::MaterialRow Row(int index) { return debris::kMaterialTable[index]; }

struct ModelCase {
    const char* name;
    debris::MaterialRow row;
    Piece start;
    Surroundings around;
    int frames;
    // Both arguments hold pieces read back from the GPU, not the model. path[0] is the start and
    // path[n] the state after n frames.
    std::function<void(const Piece& end, const std::vector<Piece>& path)> check;
};

// Fields not set here, such as z and vz, keep the defaults of Piece. A life of 1 is a newborn
// piece, which the body does not affect yet; the body collision cases pass 0.8.
Piece Start(float px, float py, float vx, float vy, float grav, float size, float life = 1.f) {
    Piece p;
    p.px = px, p.py = py, p.vx = vx, p.vy = vy;
    p.life = life, p.grav = grav, p.spin = 2.f;
    p.size = size, p.sd = 40.f, p.lifeS = 1.2f;
    p.tspd = 1.f;
    return p;
}

Surroundings Open(float collide = 1.f, float ground = 1.f) {
    Surroundings s;
    s.collide = collide;
    s.ground = ground;
    return s;
}

// A body filling the frame whose wide blur rises to the right (slope > 0, outward normal
// pointing left) or to the left, moving at (bvx, bvy).
Surroundings Body(float slope, float bvx, float bvy) {
    Surroundings s;
    s.coverage = 1.f;
    s.smallBlur = 0.9f;
    // The start level depends on the sign of the slope so that the blur stays between 0 and 1:
    // slope 0.5 climbs from 0.2 to 0.7, slope −0.5 falls from 0.8 to 0.3.
    s.wide0 = slope > 0 ? 0.2f : 0.8f;
    s.wideSlope = slope;
    s.bodyVel[0] = bvx;
    s.bodyVel[1] = bvy;
    return s;
}

TEST_F(DebrisSimulationTest, LivingPieceFollowsTheModelOfTheUpdate) {
    const debris::MaterialRow fragment = Row(0), solid = Row(1), gas = [] {
        auto r = Row(5);
        r.mTurb = 0.f;  // the model leaves turbulence out
        return r;
    }();
    // A settled piece rests with its lower edge at 0.03, so its centre is half its size higher:
    // size 0.02 gives 0.04.
    auto floorY = [](const Piece& p) { return 0.03f + p.size * 0.5f; };
    const ModelCase cases[] = {
        {"falls, bounces on the floor and settles", solid, Start(0.4f, 0.3f, 0.3f, -1.f, 4.9f, 0.02f), Open(), 120,
         [&](const Piece& end, const std::vector<Piece>& path) {
             bool rose = false;
             // The piece starts at vy −1 and gravity pulls it down, so an upward speed above 0.1
             // can only come from a bounce.
             for (size_t f = 1; f < path.size(); ++f) rose = rose || path[f].vy > 0.1f;
             EXPECT_TRUE(rose) << "it bounced";
             // Compared exactly: settling has to set the speed to zero, not merely let it fade.
             EXPECT_EQ(end.vy, 0.f) << "settled";
             EXPECT_FLOAT_EQ(end.py, floorY(end));
             EXPECT_GT(end.life, 0.f);
         }},
        {"Ground 0.5 gives no floor: falls through and dies below", solid,
         Start(0.4f, 0.3f, 0.3f, -1.f, 4.9f, 0.02f), Open(1.f, 0.5f), 30,
         [](const Piece& end, const std::vector<Piece>& path) {
             EXPECT_EQ(end.life, 0.f);
             EXPECT_LT(end.py, -0.2f);
         }},
        {"light floating piece never meets the floor", fragment, Start(0.4f, 0.05f, 0.f, -0.2f, 0.04f, 0.02f),
         Open(), 40, [](const Piece& end, const std::vector<Piece>&) { EXPECT_LT(end.py, 0.03f); }},
        {"wall bounces back with collisions", fragment, Start(0.95f, 0.6f, 1.5f, 0.f, 0.05f, 0.023f), Open(), 20,
         [](const Piece& end, const std::vector<Piece>& path) {
             float maxX = 0;
             for (const auto& p : path) maxX = std::max(maxX, p.px);
             // The wall holds the centre of the piece at exactly 1, with no allowance for its
             // size.
             EXPECT_EQ(maxX, 1.f);
             EXPECT_LT(end.vx, 0.f);
             EXPECT_GT(end.life, 0.f);
         }},
        {"Collide 0: no wall, dies beyond 1.2", fragment, Start(0.95f, 0.6f, 1.5f, 0.f, 0.05f, 0.023f), Open(0.f),
         40,
         [](const Piece& end, const std::vector<Piece>&) {
             EXPECT_EQ(end.life, 0.f);
             EXPECT_GT(end.px, 1.2f);
         }},
        {"rising piece is not stopped and dies above 1.35", gas, Start(0.5f, 1.2f, 0.f, 0.5f, -0.9f, 0.03f), Open(),
         30,
         [](const Piece& end, const std::vector<Piece>&) {
             EXPECT_EQ(end.life, 0.f);
             EXPECT_GT(end.py, 1.35f);
         }},
        {"piece flying into the body is reflected and pushed out", fragment,
         Start(0.5f, 0.5f, 0.8f, 0.f, 0.05f, 0.023f, 0.8f), Body(0.5f, 0.f, 0.f), 3,
         [](const Piece& end, const std::vector<Piece>& path) {
             EXPECT_LT(path[1].vx, 0.f) << "reflected on the first frame";
             // One frame of damping alone would leave 2 × exp(−1/90), about 1.978; any other value
             // shows that the contact acted on the spin.
             EXPECT_NE(path[1].spin, 2.f * std::exp(-1.f / 90.f)) << "the graze changed its spin";
         }},
        {"a limb moving into a resting piece throws it along", fragment,
         Start(0.5f, 0.5f, 0.f, 0.f, 0.05f, 0.023f, 0.8f), Body(-0.5f, 0.4f, 0.f), 3,
         [](const Piece&, const std::vector<Piece>& path) { EXPECT_GT(path[1].vx, 0.5f) << "took the limb's speed"; }},
        {"a young piece ignores the body", fragment, Start(0.5f, 0.5f, 0.8f, 0.f, 0.05f, 0.023f, 1.f),
         Body(0.5f, 0.f, 0.f), 2,
         [](const Piece&, const std::vector<Piece>& path) { EXPECT_GT(path[1].vx, 0.f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFields(c.around);
        Pieces pieces(debris::kPieceCount);
        pieces[kProbe] = c.start;
        // The whole state is rewritten, so nothing of the previous case survives.
        debristest::WritePieces(state, pieces);
        Piece model = c.start;
        std::vector<Piece> path{c.start};
        for (int f = 0; f < c.frames; ++f) {
            Step(c.around, c.row);
            const Piece gpu = debristest::ReadPieces(state)[kProbe];
            // The model advances from its own last state, not from the GPU's, so differences add
            // up and the tolerance has to cover up to 120 frames. Once dead it is frozen, and the
            // comparison then also requires the GPU piece to stay unchanged.
            if (model.life > 0) debristest::ModelLivePiece(model, c.row, c.around);
            ExpectNear(gpu, model, 2e-4f, f);
            // Stops at the first frame that differs, before later frames repeat the same failure.
            if (HasFatalFailure()) return;
            path.push_back(gpu);
        }
        c.check(path.back(), path);
        const Pieces all = debristest::ReadPieces(state);
        for (int i = 0; i < debris::kPieceCount; ++i) {
            if (i != kProbe) {
                ASSERT_EQ(all[size_t(i)].life, 0.f) << "piece " << i;
            }
        }
    }
}

TEST_F(DebrisSimulationTest, TurbulenceNudgesTheVelocityWithinItsBound) {
    const debris::MaterialRow gas = Row(5);  // mTurb 0.25
    // The same material without turbulence gives the reference, so what remains between GPU and
    // model is the nudge.
    auto still = gas;
    still.mTurb = 0.f;
    MakeFields(Open());
    const Surroundings s = Open();
    // Largest nudge per frame: half a unit of hash times mTurb × sqrt(dt) × 4, x over aspect.
    const float bound = 0.5f * gas.mTurb * std::sqrt(s.dt) * 4.f;
    float largest = 0.f;
    // Each round starts again from the same piece, so nudges do not accumulate and the bound for
    // one frame applies; only the seed changes.
    for (int f = 0; f < 6; ++f) {
        Pieces pieces(debris::kPieceCount);
        pieces[kProbe] = Start(0.5f, 0.5f, 0.f, 0.f, -0.9f, 0.03f);
        debristest::WritePieces(state, pieces);
        Piece model = pieces[kProbe];
        debristest::ModelLivePiece(model, still, s);
        Step(s, gas);
        const Piece gpu = debristest::ReadPieces(state)[kProbe];
        const float dx = gpu.vx - model.vx, dy = gpu.vy - model.vy;
        EXPECT_LE(std::fabs(dx), bound / s.aspect + 1e-5f);
        EXPECT_LE(std::fabs(dy), bound + 1e-5f);
        EXPECT_NEAR(gpu.px, model.px, 1e-5f) << "the nudge moves the piece from the next frame on";
        // The x part is multiplied by the aspect again, to compare both axes in the same unit.
        largest = std::max(largest, std::max(std::fabs(dx) * s.aspect, std::fabs(dy)));
    }
    // A single hash may happen to be near zero, so the largest of the six rounds is used.
    EXPECT_GT(largest, 0.1f * bound) << "turbulence is there";
}

TEST_F(DebrisSimulationTest, DepthStaysWithinItsLimits) {
    struct DepthCase {
        // The speeds are large enough to run into the near and far limits within the 12 frames
        // despite drag.
        float vz, limit;
    } cases[] = {{-40.f, -1.1f}, {80.f, 3.f}};
    MakeFields(Open());
    for (const auto& c : cases) {
        Pieces pieces(debris::kPieceCount);
        pieces[kProbe] = Start(0.5f, 0.6f, 0.f, 0.f, 0.05f, 0.023f);
        pieces[kProbe].vz = c.vz;
        debristest::WritePieces(state, pieces);
        for (int f = 0; f < 12; ++f) Step(Open(), Row(0));
        EXPECT_FLOAT_EQ(debristest::ReadPieces(state)[kProbe].z, c.limit);
    }
}

TEST_F(DebrisSimulationTest, TheSameSecondAtThirtyAndAtOneHundredTwentyFramesPerSecond) {
    // Free flight: no collisions, no turbulence. Drag and decay are solved exactly, so
    // the frame rate must not matter.
    const debris::MaterialRow row = Row(1);
    Piece start = Start(0.2f, 0.8f, 0.35f, 0.f, 0.9f, 0.018f);
    // Depth speed and spin start away from zero, otherwise their comparisons below would pass
    // trivially.
    start.vz = 0.7f;
    start.spin = 5.f;
    MakeFields(Open(0.f));
    Piece after[2];
    const int rates[2] = {30, 120};
    for (int r = 0; r < 2; ++r) {
        Pieces pieces(debris::kPieceCount);
        pieces[kProbe] = start;
        debristest::WritePieces(state, pieces);
        Surroundings s = Open(0.f);
        s.dt = 1.f / float(rates[r]);
        // As many steps as the rate, each of 1/rate, make exactly one second.
        for (int f = 0; f < rates[r]; ++f) Step(s, row);
        after[r] = debristest::ReadPieces(state)[kProbe];
    }
    EXPECT_NEAR(after[0].px, after[1].px, 1e-4f);
    EXPECT_NEAR(after[0].py, after[1].py, 1e-4f);
    EXPECT_NEAR(after[0].vx, after[1].vx, 1e-4f);
    EXPECT_NEAR(after[0].vy, after[1].vy, 1e-4f);
    EXPECT_NEAR(after[0].spin, after[1].spin, 1e-4f);
    EXPECT_NEAR(after[0].tspd, after[1].tspd, 1e-4f);
    EXPECT_NEAR(after[0].vz, after[1].vz, 1e-4f);
    EXPECT_NEAR(after[0].life, after[1].life, 1e-4f);
    // And it is the exact path of linear drag towards the terminal velocity.
    const float sizeMid = 0.5f * (row.mSizeMin + row.mSizeMax);
    // Larger pieces keep their speed longer, with the size ratio held between 0.35 and 2.8.
    const float tau = row.mTau * std::clamp(start.size / sizeMid, 0.35f, 2.8f);
    // gv is the terminal velocity and k the share of the initial difference from it that is left
    // after one second.
    const float gv = -start.grav * tau, k = std::exp(-1.f / tau);
    EXPECT_NEAR(after[1].px, start.px + start.vx * tau * (1 - k), 1e-4f);
    // This is the velocity integrated over one second. If tau were 1, k would be 0.368 and gv
    // −0.9, so py would go from 0.8 to 0.8 − 0.9 + 0.9 × 0.632, about 0.469.
    EXPECT_NEAR(after[1].py, start.py + gv + (start.vy - gv) * tau * (1 - k), 1e-4f);
    EXPECT_GT(std::fabs(after[1].py - start.py), 0.1f) << "the piece must travel for the test to mean anything";
}

TEST_F(DebrisSimulationTest, WritesOnlyTheOtherMembersAndLeavesTheGLStateAlone) {
    MakeFields(Open());
    Pieces pieces(debris::kPieceCount);
    pieces[kProbe] = Start(0.5f, 0.6f, 0.1f, 0.f, 0.05f, 0.023f);
    debristest::WritePieces(state, pieces);
    const GLuint before = state.StateTexture(0);
    {
        fieldtest::StateProbe probe;
        debris::SimulationInputs in;
        in.picture = picture;
        in.maskField = mask;
        in.physField = phys;
        // Run is called directly instead of through Step, so that the state can be inspected
        // before the flip.
        sim.Run(fieldtest::Quad(), state, in, Row(0));
        probe.Check();
        // Starts at −1 so that a query which writes nothing cannot pass for an unbound texture.
        GLint v = -1;
        for (int unit = 4; unit < 8; ++unit) {
            glActiveTexture(GL_TEXTURE0 + GLenum(unit));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
            EXPECT_EQ(v, 0) << "texture on unit " << unit;
        }
        // The loop left unit 7 active; unit 0 is selected again before the pieces are read back.
        glActiveTexture(GL_TEXTURE0);
    }
    EXPECT_EQ(debristest::ReadPieces(state)[kProbe].px, 0.5f) << "the current members are not written";
    state.Flip();
    EXPECT_NE(state.StateTexture(0), before);
    // After the flip the same read shows the piece moved on by its vx of 0.1, so the result did go
    // to the other textures.
    EXPECT_GT(debristest::ReadPieces(state)[kProbe].px, 0.5f);
}

}  // namespace
