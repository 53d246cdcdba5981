// How debris pieces move, read off the simulation pass driven directly: pieces born on a
// moving body's outline fly outwards and carry the body's motion as far as "Inertia"
// says; the side walls and the floor send them back into the frame with the material's
// restitution; each material's own gravity, drag time constant and life span show in
// two consecutive frames of its pieces' flight; and a violent move makes a material's
// pieces bigger or smaller its own way.
//
// The expected material constants are written out here rather than taken from the
// material table, so a wrong entry in the table shows as a wrong motion.
#include "debris/debris_simulation.h"
#include "debris/debris_simulation_fs.h"
#include "tests/debris/debris_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using debristest::Piece;
using debristest::Pieces;
using fieldtest::Image;

constexpr int kW = 64, kH = 64;
constexpr float kAspect = 16.f / 9.f;

// A direction in uv space, with a name for the messages.
struct Dir {
    const char* name;
    float x, y;
};

std::string Describe(const Piece& p) {
    char text[160];
    std::snprintf(text, sizeof text, "born at (%.3f, %.3f) with velocity (%.3f, %.3f) uv/s", p.px, p.py, p.vx, p.vy);
    return text;
}

class DebrisMotionTest : public debristest::SimulationFixture {
protected:
    // A body whose blurred outline crosses the middle of the frame and faces `out`: the
    // wide blur is 1 deep inside, 0.5 on the centre line and falls towards `out`. It moves
    // at (bvx, bvy) uv/s with full motion history; the picture is opaque.
    void MakeBody(Dir out, float bvx, float bvy) {
        Image pic(kW, kH, {0.5f, 0.4f, 0.3f, 1.f}), m(kW, kH), v(kW, kH, {bvx, bvy, 0, 0}), mo(kW, kH, {1, 0, 0, 0});
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float u = (x + 0.5f) / kW - 0.5f, w = (y + 0.5f) / kH - 0.5f;
                const float b = std::clamp(0.5f - (u * out.x + w * out.y), 0.f, 1.f);
                m.Set(x, y, {b > 0.5f ? 1.f : 0.f, b, b, 0.5f});
            }
        Replace(pic, m, v, mo);
    }

    // Nothing to shed from and nothing to collide with: pieces fly freely.
    void MakeEmpty() {
        const Image none(8, 8, {0, 0, 0, 0});
        Replace(none, none, none, none);
    }

    void Replace(const Image& pic, const Image& m, const Image& v, const Image& mo) {
        DeleteFields();
        picture = fieldtest::MakeTexture(pic, GL_RGBA8);
        mask = fieldtest::MakeTexture(m);
        phys = fieldtest::MakeTexture(v);
        motion = fieldtest::MakeTexture(mo);
    }

    struct StepOptions {
        float dt = 1.f / 60.f, amount = 0.f, inertia = 1.f, collide = 1.f, ground = 1.f;
    };

    void Step(const debris::MaterialRow& row, const StepOptions& o) {
        debris::SimulationInputs in;
        in.picture = picture;
        in.maskField = mask;
        in.physField = phys;
        in.motionField = motion;
        in.useMotion = true;
        in.dt = o.dt;
        in.amount = o.amount;
        in.inertia = o.inertia;
        in.aspect = kAspect;
        in.collide = o.collide;
        in.ground = o.ground;
        in.seed = float((++frame) % 9973) * 0.61803f + 1.f;
        sim.Run(fieldtest::Quad(), state, in, row);
        state.Flip();
    }

    // Runs frames over the current fields and returns the pieces born in them.
    Pieces Births(const debris::MaterialRow& row, const StepOptions& o, int frames) {
        Pieces births;
        for (int f = 0; f < frames; ++f) {
            Step(row, o);
            for (const auto& p : debristest::ReadPieces(state))
                if (p.spawned == 1.f) births.push_back(p);
        }
        return births;
    }
};

// Pieces whose reading is off: a count and the first one, for one message per check.
struct Misreadings {
    int count = 0;
    std::string first;
    void Check(bool ok, int piece, float value, float expected = NAN) {
        if (ok || count++ > 0) return;
        first = "piece " + std::to_string(piece) + " reads " + std::to_string(value);
        if (!std::isnan(expected)) first += " against " + std::to_string(expected);
    }
    bool None() const { return count == 0; }
    std::string Report(const char* what) const { return what + (": " + std::to_string(count) + " pieces off, first " + first); }
};

const debris::MaterialRow& Row(int index) { return debris::kMaterialTable[index]; }
constexpr int kSolid = 1;

TEST_F(DebrisMotionTest, PiecesBornOnTheOutlineFlyOutwards) {
    // Solid pops out at 0.35 uv/s or more, more than the random spread of a birth can
    // undo, so every single piece must leave the body. The body slides along its own
    // outline just fast enough to shed, so its motion neither adds to nor takes from the
    // outward flight.
    const Dir outward[] = {{"right", 1, 0}, {"left", -1, 0}, {"up", 0, 1}, {"down", 0, -1}};
    for (const Dir& n : outward) {
        SCOPED_TRACE(std::string("outline facing ") + n.name);
        ASSERT_TRUE(state.Create());
        const float slide = 0.125f;  // uv/s along the outline: a body speed of 0.2
        MakeBody(n, n.y != 0 ? slide / kAspect : 0.f, n.x != 0 ? slide : 0.f);
        StepOptions o;
        o.amount = 0.8f;
        const Pieces births = Births(Row(kSolid), o, 2);
        ASSERT_GT(births.size(), 20u) << "the body sheds";
        float sum = 0.f;
        for (const auto& p : births) {
            // Outward speed in aspect space, where the pop is measured.
            const float along = p.vx * kAspect * n.x + p.vy * n.y;
            EXPECT_GT(along, 0.f) << "a piece " << Describe(p) << " flies into the body, not out of it";
            sum += along;
        }
        EXPECT_GT(sum / float(births.size()), 0.1f) << "pieces leave at the material's pop speed";
    }
}

TEST_F(DebrisMotionTest, PiecesCarryTheBodysMotionAsFarAsInertiaSays) {
    // The body's outline faces right and the body moves up at 0.6 uv/s along it; Solid
    // takes 1.2 of the body's velocity (×1.6 from the field) times "Inertia", times a
    // per-piece share of 0.7 … 1.3. The random spread adds at most 0.16 uv/s either way.
    struct Case {
        float inertia;
        bool pops;  // the outward pop is scaled by "Inertia" too
    } cases[] = {{1.f, true}, {0.5f, true}, {0.f, false}};
    const float bodyUp = 0.6f, spread = 0.16f, inherit = 1.2f;
    for (const auto& c : cases) {
        SCOPED_TRACE("Inertia " + std::to_string(c.inertia));
        ASSERT_TRUE(state.Create());
        MakeBody({"right", 1, 0}, 0.f, bodyUp);
        StepOptions o;
        o.amount = 0.8f;  // unlike any "Inertia" value, so the two cannot stand in for each other
        o.inertia = c.inertia;
        const Pieces births = Births(Row(kSolid), o, 2);
        ASSERT_GT(births.size(), 20u) << "the body sheds";
        const float taken = bodyUp * 1.6f * inherit * c.inertia;
        for (const auto& p : births) {
            EXPECT_GE(p.vy, 0.7f * taken - spread) << "a piece " << Describe(p) << " lags the body";
            EXPECT_LE(p.vy, 1.3f * taken + spread) << "a piece " << Describe(p) << " outruns the body";
            if (c.pops) {
                EXPECT_GT(p.vx, 0.f) << "a piece " << Describe(p) << " does not pop outwards";
            } else {
                EXPECT_LE(std::fabs(p.vx * kAspect), spread) << "a piece " << Describe(p) << " pops out without inertia";
            }
        }
    }
}

TEST_F(DebrisMotionTest, WallsAndFloorSendPiecesBackIntoTheFrame) {
    // A Solid piece (restitution 0.45, friction 0.3, drag time constant 2.5 s at middle
    // size) flies at a wall or falls to the floor. On the frame it arrives it is put on
    // the boundary and its speed across it is reversed and scaled by 0.45, the speed after
    // this frame's drag; a floor impact also costs 0.3 × 0.7 of the sliding speed, and
    // sliding friction takes exp(−6 × 0.3 × dt) more. Afterwards it moves back inwards.
    struct Case {
        const char* name;
        Piece start;
        bool floor;      // y boundary (else x)
        float boundary;  // the coordinate it is put on
        float inward;    // +1 or −1 along the axis
    };
    const float size = 0.021f;  // middle size: time constant exactly 2.5 s
    auto piece = [&](float px, float py, float vx, float vy, float grav) {
        Piece p;
        p.px = px, p.py = py, p.vx = vx, p.vy = vy;
        p.life = 0.9f, p.grav = grav, p.size = size, p.lifeS = 1.f;
        return p;
    };
    const Case cases[] = {
        {"left wall", piece(0.04f, 0.6f, -1.5f, 0.2f, 0.06f), false, 0.f, 1.f},
        {"right wall", piece(0.93f, 0.55f, 1.5f, -0.1f, 0.06f), false, 1.f, -1.f},
        {"floor", piece(0.4f, 0.12f, 0.3f, -1.5f, 4.9f), true, 0.03f + size * 0.5f, 1.f},
    };
    // Frames of 1/30 s, so that anything applied per frame at 60 fps shows.
    const float dt = 1.f / 30.f, rest = 0.45f, fric = 0.3f, tau = 2.5f;
    StepOptions o;
    o.dt = dt;
    const float k = std::exp(-dt / tau);
    MakeEmpty();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(state.Create());
        Pieces pieces(debris::kPieceCount);
        pieces[41] = c.start;
        debristest::WritePieces(state, pieces);
        Piece before = c.start, at{};
        int impact = -1;
        for (int f = 0; f < 12 && impact < 0; ++f) {
            const Piece last = debristest::ReadPieces(state)[41];
            Step(Row(kSolid), o);
            at = debristest::ReadPieces(state)[41];
            if ((c.floor ? at.py : at.px) == c.boundary) impact = f, before = last;
        }
        ASSERT_GE(impact, 0) << "the piece never came to rest on the " << c.name;
        ASSERT_GT(at.life, 0.f) << "the " << c.name << " stops the piece; it does not leave the frame";
        if (c.floor) {
            const float gv = -c.start.grav * tau, arriving = gv + (before.vy - gv) * k;
            EXPECT_NEAR(at.vy, -rest * arriving, 2e-3f * std::fabs(arriving)) << "bounces upwards with restitution 0.45";
            const float sliding = before.vx * k * (1.f - fric * 0.7f) * std::exp(-dt * 6.f * fric);
            EXPECT_NEAR(at.vx, sliding, 2e-3f * std::fabs(sliding)) << "the impact and the floor's friction";
        } else {
            const float arriving = before.vx * k;
            EXPECT_NEAR(at.vx, -rest * arriving, 2e-3f * std::fabs(arriving)) << "bounces back with restitution 0.45";
        }
        // And from then on it moves back into the frame.
        float coord = c.boundary;
        for (int f = 0; f < 3; ++f) {
            Step(Row(kSolid), o);
            const Piece p = debristest::ReadPieces(state)[41];
            const float now = c.floor ? p.py : p.px;
            EXPECT_GT((now - coord) * c.inward, 0.f) << "frame " << f << " after the bounce it is at " << now;
            coord = now;
        }
    }
}

TEST_F(DebrisMotionTest, EachMaterialsGravityDragAndLifeShowInItsFlight) {
    // Pieces are born off a body moving right, then fly one free frame of 1/30 s (no
    // body, no walls, no floor, no turbulence). From the two states: the horizontal speed
    // only decays, so k = vx1 / vx0 = exp(−dt / tau) gives the drag time constant; the
    // vertical speed relaxes towards −grav × tau with the same k, which gives the piece's
    // gravity; and life falls by dt / (life span × the piece's own scale). The frame is
    // longer than 1/60 s so a constant applied per frame instead of per second shows.
    struct Material {
        int row;
        const char* name;
        float mG, mTau, mLife, mSizeMin, mSizeMax;
    };
    const Material materials[] = {
        {0, "Fragment", 0.03f, 0.3f, 1.8f, 0.012f, 0.034f},  {1, "Solid", 4.9f, 2.5f, 2.2f, 0.012f, 0.03f},
        {2, "Leaf Paper", 4.9f, 0.09f, 3.f, 0.016f, 0.032f}, {3, "Water", 4.9f, 1.5f, 1.4f, 0.004f, 0.012f},
        {4, "Viscous", 4.9f, 0.9f, 1.6f, 0.008f, 0.022f},    {5, "Gas Fire", -0.9f, 0.45f, 2.f, 0.02f, 0.045f},
        {6, "Light", 0.f, 0.35f, 1.f, 0.006f, 0.016f},       {7, "Sparks", 2.2f, 0.7f, 0.9f, 0.004f, 0.01f},
        {8, "Sand Dust", 4.9f, 0.22f, 1.6f, 0.003f, 0.007f}, {9, "Digital", 3.f, 0.6f, 1.2f, 0.008f, 0.02f},
    };
    const float dt = 1.f / 30.f;
    for (const auto& m : materials) {
        SCOPED_TRACE(m.name);
        debris::MaterialRow row = Row(m.row);
        row.mTurb = 0.f;  // random nudges would blur the readings
        ASSERT_TRUE(state.Create());
        MakeBody({"right", 1, 0}, 0.5f, 0.f);
        StepOptions born;
        born.amount = 1.f;
        Step(row, born);
        const Pieces first = debristest::ReadPieces(state);
        MakeEmpty();
        StepOptions free;
        free.dt = dt;
        free.collide = 0.f;
        Step(row, free);
        const Pieces second = debristest::ReadPieces(state);

        const bool floating = m.mG >= 0.f && m.mG < 0.5f;
        const float sizeMid = 0.5f * (m.mSizeMin + m.mSizeMax);
        // One message per material and reading: how many pieces are off, and the first.
        Misreadings size, drag, gravity, life;
        int read = 0;
        for (int i = 0; i < debris::kPieceCount; ++i) {
            const Piece &a = first[size_t(i)], &b = second[size_t(i)];
            if (a.spawned != 1.f || b.life <= 0.f) continue;
            ++read;
            const float k = b.vx / a.vx;
            ASSERT_GT(k, 0.f) << "piece " << i;
            ASSERT_LT(k, 1.f) << "piece " << i << ": drag must slow it";
            const float tau = -dt / std::log(k);
            const float grav = -(b.vy - a.vy * k) / (1.f - k) / tau;
            const float lifeSpan = dt / (a.life - b.life) / a.lifeS;

            size.Check(a.size >= m.mSizeMin * 0.4f - 1e-6f && a.size <= m.mSizeMax * 2.f + 1e-6f, i, a.size);
            const float expectedTau = m.mTau * std::clamp(a.size / sizeMid, 0.35f, 2.8f);
            drag.Check(std::fabs(tau - expectedTau) <= 3e-3f * expectedTau, i, tau, expectedTau);
            if (floating)
                gravity.Check(grav >= 0.02f - 1e-3f && grav <= 0.14f + 1e-3f, i, grav);
            else
                gravity.Check(grav / m.mG >= 0.8f - 3e-3f && grav / m.mG <= 1.2f + 3e-3f, i, grav);
            life.Check(std::fabs(lifeSpan - m.mLife) <= 1e-3f * m.mLife, i, lifeSpan, m.mLife);
        }
        EXPECT_TRUE(size.None()) << size.Report("sizes outside 0.4 × smallest … 2 × largest");
        EXPECT_TRUE(drag.None()) << drag.Report("drag time constant (s), expected mTau × size factor");
        EXPECT_TRUE(gravity.None()) << gravity.Report(
            floating ? "gravity (uv/s², up negative): should sink slowly at 0.02 … 0.14"
                     : (m.mG > 0 ? "gravity (uv/s², up negative): should fall at 0.8 … 1.2 × mG"
                                 : "gravity (uv/s², up negative): should rise at 0.8 … 1.2 × mG"));
        EXPECT_TRUE(life.None()) << life.Report("life span (s), expected mLife");
        EXPECT_GT(read, 10) << "pieces to read";
    }
}

TEST_F(DebrisMotionTest, ViolentMovesSetTheSizeTheMaterialsWay) {
    // The same pieces are born twice, with the same seeds on the same outline: once off a
    // body moving gently (speed 0.2 in aspect space) and once violently (1.2). The move's
    // violence pulls the size from the middle of the material's range towards its top
    // (a positive size-by, chunks) or its bottom (negative, drops) by |size-by|; the
    // random part of the size is the same both times, so piece for piece the two sizes
    // differ by exactly that ratio unless one was clamped to the range.
    struct Material {
        int row;
        const char* name;
        float mSizeBy, mSizeMin, mSizeMax;
    };
    const Material materials[] = {
        {1, "Solid", 1.f, 0.012f, 0.03f},      {3, "Water", -1.f, 0.004f, 0.012f},
        {4, "Viscous", -0.5f, 0.008f, 0.022f}, {6, "Light", 0.f, 0.006f, 0.016f},
        {7, "Sparks", -0.3f, 0.004f, 0.01f},
    };
    auto smooth = [](float e0, float e1, float x) {
        const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
        return t * t * (3.f - 2.f * t);
    };
    const float speeds[2] = {0.2f, 1.2f};
    for (const auto& m : materials) {
        SCOPED_TRACE(m.name);
        Pieces born[2];
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(state.Create());
            frame = 0;  // the same seeds for both runs
            MakeBody({"right", 1, 0}, speeds[s] / (1.6f * kAspect), 0.f);
            StepOptions o;
            o.amount = 1.f;
            Step(Row(m.row), o);
            born[s] = debristest::ReadPieces(state);
        }
        const float sMid = 0.5f * (m.mSizeMin + m.mSizeMax), target = m.mSizeBy >= 0.f ? m.mSizeMax : m.mSizeMin;
        auto nominal = [&](float speed) { return sMid + (target - sMid) * smooth(0.15f, 1.2f, speed) * std::fabs(m.mSizeBy); };
        const float ratio = nominal(speeds[1]) / nominal(speeds[0]);
        int compared = 0;
        for (int i = 0; i < debris::kPieceCount; ++i) {
            const Piece &gentle = born[0][size_t(i)], &violent = born[1][size_t(i)];
            ASSERT_EQ(gentle.spawned, violent.spawned) << "piece " << i << " is born in one run only";
            if (gentle.spawned != 1.f) continue;
            const float lo = m.mSizeMin * 0.4f * 1.0001f, hi = m.mSizeMax * 2.f * 0.9999f;
            if (gentle.size <= lo || gentle.size >= hi || violent.size <= lo || violent.size >= hi) continue;
            ++compared;
            EXPECT_NEAR(violent.size / gentle.size, ratio, 1e-3f)
                << "piece " << i << ": " << gentle.size << " off a gentle move, " << violent.size << " off a violent one";
        }
        EXPECT_GT(compared, 10);
    }
}

}  // namespace
