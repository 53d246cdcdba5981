// The fast debris render passes against the faithful one where their shortcuts could go
// wrong: pieces across the edges of the layered pass's bands and bounds and of the binned
// pass's tiles, halos that reach as far as the reach test, shapes stretched by speed,
// fluttering, snapped to a grid, melting at the end of life, behind an opaque picture, on
// the floor and half out of the frame. The binned pass runs the faithful arithmetic (its
// material constants folded in, which may move the last bit of a float); the layered pass,
// with its half-float layers, stays within 1/255.
//
// The frame is 64 × 136 pixels: three bands of the layered pass (rows 0, 64 and 128) and
// the binned pass's tile corners at multiples of 16.
#include "tests/debris/render_fixture.h"
#include "tests/support/glsl_twins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;

constexpr int kW = 64;
constexpr int kH = 136;
constexpr float kAspect = float(kW) / float(kH);

// A picture that is opaque over a block on the right and on the floor's left, half
// covered elsewhere: pieces behind it show in some places and are hidden in others.
Image Picture() {
    Image picture(kW, kH, {0.1f, 0.12f, 0.2f, 0.45f});
    picture.Rect(40, 30, 64, 100, {0.6f, 0.4f, 0.3f, 1.f});
    picture.Rect(0, 0, 20, 12, {0.3f, 0.5f, 0.2f, 1.f});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < 40; ++x) {
            const float a = 0.2f + 0.6f * float(x) / 40.f;
            picture.Set(x, y, {0.5f * a, 0.3f * a, 0.6f * a * float(y) / kH, a});
        }
    return picture;
}

// A piece at the output pixel (px, py) (its centre projects there when z is 0).
rendertest::Piece At(float px, float py) {
    rendertest::Piece p;
    p.x = px / kW;
    p.y = py / kH;
    return p;
}

struct Case {
    const char* name;
    int row;
    std::vector<rendertest::Piece> pieces;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    {
        // A band edge (row 64) and a tile corner (48, 64) under a young, an old and fast,
        // and a far piece behind the opaque block.
        rendertest::Piece young = At(48.f, 64.f);
        young.size = 0.06f, young.ang = 0.7f, young.tilt = 0.5f, young.z = -0.3f, young.sd = 2.2f;
        rendertest::Piece old = At(20.f, 70.f);
        old.size = 0.05f, old.life = 0.3f, old.vx = 1.5f, old.vy = -1.f, old.z = 0.2f, old.sd = 5.1f;
        rendertest::Piece behind = At(52.f, 60.f);
        behind.size = 0.07f, behind.z = 0.6f, behind.sd = 0.4f, behind.ang = 2.f;
        cases.push_back({"fragments across a band edge, a tile corner and an opaque block", 0, {young, old, behind}});
    }
    {
        rendertest::Piece a = At(30.f, 128.f);
        a.size = 0.05f, a.life = 0.45f, a.vx = -2.f, a.vy = 0.5f, a.tilt = 2.6f, a.sd = 3.3f, a.z = -0.2f;
        rendertest::Piece b = At(32.f, 96.f);
        b.size = 0.06f, b.ang = 1.2f, b.sd = 7.7f, b.z = -0.4f;
        cases.push_back({"cut polygons, one old and fast across the top band's edge", 1, {a, b}});
    }
    {
        rendertest::Piece a = At(33.f, 64.f);
        a.size = 0.05f, a.life = 0.6f, a.sd = 1.9f, a.z = -0.25f;
        rendertest::Piece b = At(16.f, 40.f);
        b.size = 0.04f, b.life = 0.2f, b.sd = 4.4f, b.z = 0.3f;
        cases.push_back({"leaves fluttering, one melting", 2, {a, b}});
    }
    for (int row : {3, 4}) {
        rendertest::Piece a = At(32.f, 64.f);
        a.size = 0.03f, a.vx = 2.f, a.vy = -3.f, a.z = -0.2f, a.sd = 1.7f;
        rendertest::Piece b = At(16.f, 100.f);
        b.size = 0.02f, b.vx = -1.f, b.vy = 4.f, b.life = 0.35f, b.z = 0.1f, b.sd = 6.1f;
        cases.push_back({row == 3 ? "water drops stretched by speed" : "viscous drops stretched by speed", row, {a, b}});
    }
    {
        rendertest::Piece a = At(30.f, 128.f);
        a.size = 0.05f, a.life = 0.35f, a.sd = 2.5f, a.z = -0.3f;
        rendertest::Piece b = At(20.f, 64.f);
        b.size = 0.05f, b.life = 0.95f, b.sd = 5.5f, b.z = -0.3f, b.vx = 0.8f;
        rendertest::Piece behind = At(44.f, 90.f);
        behind.size = 0.04f, behind.life = 0.7f, behind.sd = 1.2f, behind.z = 0.4f;
        cases.push_back({"gas fire clouds grown and rolling, one near its end", 5, {a, b, behind}});
    }
    {
        rendertest::Piece a = At(32.f, 64.f);
        a.size = 0.08f, a.sd = 0.6f, a.z = -0.3f;
        rendertest::Piece b = At(8.f, 20.f);
        b.size = 0.05f, b.sd = 3.9f, b.z = 0.5f, b.life = 0.4f;
        cases.push_back({"lights whose halo reaches as far as the reach", 6, {a, b}});
    }
    {
        rendertest::Piece a = At(32.f, 64.f);
        a.size = 0.03f, a.vx = 3.f, a.vy = 2.f, a.z = -0.3f, a.sd = 0.35f;
        rendertest::Piece b = At(48.f, 110.f);
        b.size = 0.02f, b.vx = -2.f, b.vy = -4.f, b.z = 0.2f, b.life = 0.3f, b.sd = 2.9f;
        cases.push_back({"sparks stretched by speed", 7, {a, b}});
    }
    {
        rendertest::Piece a = At(16.f, 64.f);
        a.size = 0.03f, a.z = -0.2f, a.sd = 1.4f, a.vx = 1.f;
        cases.push_back({"sand grains", 8, {a}});
    }
    {
        rendertest::Piece a = At(31.f, 63.f);
        a.size = 0.04f, a.z = -0.3f, a.sd = 0.2997f;
        rendertest::Piece b = At(47.f, 65.f);
        b.size = 0.03f, b.z = 0.3f, b.sd = 1.1f, b.life = 0.4f;
        cases.push_back({"digital pixels snapped to their grid", 9, {a, b}});
    }
    {
        // On the floor: contact shadows over the strip, part of it under an opaque picture.
        rendertest::Piece a = At(12.f, 5.f);
        a.size = 0.04f, a.z = 0.1f, a.sd = 2.f;
        rendertest::Piece b = At(40.f, 8.f);
        b.size = 0.05f, b.z = -0.3f, b.sd = 3.f, b.vx = 0.5f;
        // Half out of the frame on the left.
        rendertest::Piece c = At(-2.f, 90.f);
        c.size = 0.06f, c.z = -0.2f, c.sd = 4.f;
        cases.push_back({"fragments on the floor and half out of the frame", 0, {a, b, c}});
    }
    return cases;
}

Field RenderWith(const Case& c, const rendertest::State& state, int binnedRow, int layeredRow) {
    rendertest::Frame frame;
    frame.state = &state;
    frame.row = debris::kMaterialTable[c.row];
    frame.picture = Picture();
    frame.width = kW;
    frame.height = kH;
    frame.aspect = kAspect;
    frame.ptime = 2.3f;
    frame.binnedRow = binnedRow;
    frame.layeredRow = layeredRow;
    return rendertest::Render(frame);
}

float LargestDifference(const Field& a, const Field& b) {
    float d = 0.f;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) d = std::max(d, std::fabs(a.rgba[i] - b.rgba[i]));
    return d;
}

TEST(FastDebrisCases, DrawTheFaithfulPicture) {
    testsupport::MainContext();
    const Image picture = Picture();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        rendertest::State state;
        for (size_t k = 0; k < c.pieces.size(); ++k) state.Set(int(7 + 13 * k), c.pieces[k]);
        const Field faithful = RenderWith(c, state, -1, -1);
        const Field binned = RenderWith(c, state, c.row, -1);
        const Field layered = RenderWith(c, state, -1, c.row);
        float drawn = 0.f;
        for (size_t i = 0; i < faithful.rgba.size(); ++i)
            drawn = std::max(drawn, std::fabs(faithful.rgba[i] - testsupport::StoredAsByte(picture.rgba[i])));
        EXPECT_GT(drawn, 0.1f) << "the pieces hardly show, so the case tells little";
        EXPECT_LE(LargestDifference(faithful, binned), 1e-6f);
        EXPECT_LE(LargestDifference(faithful, layered) * 255.f, 1.f);
    }
}

}  // namespace
