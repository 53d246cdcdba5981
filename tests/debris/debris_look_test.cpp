// What a viewer sees of single pieces: the side of a piece that faces the key light (upper
// left, in front) is its bright side, drops stretch along their travel, and the binned
// render draws a piece in full where its reach only just enters a tile.
#include "tests/debris/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using rendertest::Frame;
using rendertest::kH;
using rendertest::kW;
using rendertest::Piece;
using rendertest::Render;
using rendertest::State;

constexpr float kPi = 3.14159265f;

float Luma(const Field& f, int x, int y) {
    return 0.299f * f.At(x, y, 0) + 0.587f * f.At(x, y, 1) + 0.114f * f.At(x, y, 2);
}

TEST(DebrisLook, TheSideFacingTheKeyLightIsTheBrightSide) {
    testsupport::MainContext();
    // The same white fragment tilted 50° towards each corner of the frame: the normal
    // (cos ang · sin tilt, sin ang · sin tilt, cos tilt) leans towards angle `ang`.
    struct Lean {
        const char* towards;
        float ang;
    };
    const Lean leans[] = {{"upper left", 0.75f * kPi}, {"upper right", 0.25f * kPi},
                          {"lower left", -0.75f * kPi}, {"lower right", -0.25f * kPi}};
    float brightness[4] = {};
    for (int k = 0; k < 4; ++k) {
        State state;
        Piece p;
        p.size = 0.3f;
        p.sd = 0.f;
        p.z = 0.f;
        p.tilt = 0.87f;
        p.ang = leans[k].ang;
        state.Set(5, p);
        Frame frame;
        frame.state = &state;
        frame.atlas = Image(384, 256, {1.f, 1.f, 1.f, 1.f});
        brightness[k] = Luma(Render(frame), kW / 2, kH / 2);
    }
    EXPECT_GT(brightness[0], brightness[1]) << "a piece facing upper left is darker than one facing upper right";
    EXPECT_GT(brightness[0], brightness[2]) << "a piece facing upper left is darker than one facing lower left";
    EXPECT_GT(brightness[1], brightness[3]) << "a piece facing upper right is darker than one facing lower right";
    EXPECT_GT(brightness[2], brightness[3]) << "a piece facing lower left is darker than one facing lower right";
    EXPECT_GT(brightness[0] - brightness[3], 0.2f) << "the key light hardly shows";
}

// Pixels of the row and the column through (x, y) with coverage above a tenth.
int CoveredAlongRow(const Field& f, int y) {
    int n = 0;
    for (int x = 0; x < f.width; ++x) n += f.At(x, y, 3) > 0.1f;
    return n;
}
int CoveredAlongColumn(const Field& f, int x) {
    int n = 0;
    for (int y = 0; y < f.height; ++y) n += f.At(x, y, 3) > 0.1f;
    return n;
}

TEST(DebrisLook, DropsStretchAlongTheirTravel) {
    testsupport::MainContext();
    struct Travel {
        const char* name;
        float vx, vy;  // uv per second
        bool alongX;
    };
    const Travel travels[] = {{"right", 1.2f, 0.f, true}, {"left", -1.2f, 0.f, true}, {"up", 0.f, 1.5f, false},
                              {"down", 0.f, -1.5f, false}};
    for (const Travel& t : travels) {
        SCOPED_TRACE(t.name);
        State state;
        Piece p;
        p.size = 0.1f;
        p.vx = t.vx;
        p.vy = t.vy;
        p.z = 0.f;
        state.Set(40, p);
        Frame frame;
        frame.state = &state;
        frame.row = rendertest::kWater;
        frame.atlas = Image(384, 256, {0.4f, 0.5f, 0.8f, 1.f});
        const Field out = Render(frame);
        const int wide = CoveredAlongRow(out, kH / 2), tall = CoveredAlongColumn(out, kW / 2);
        if (t.alongX)
            EXPECT_GT(wide, 2 * tall) << "a drop travelling sideways is " << wide << " pixels wide and " << tall << " tall";
        else
            EXPECT_GT(tall, 2 * wide) << "a drop travelling up or down is " << wide << " pixels wide and " << tall << " tall";
    }
}

// Pieces whose reach ends a pixel inside a neighbouring 16-pixel tile, across an edge and
// across a corner: the binned render must visit them there, as the faithful one does,
// for every material (a Light piece's halo reaches to the end of its reach).
TEST(BinnedDebrisLook, APieceJustReachingATileIsDrawnThereInFull) {
    testsupport::MainContext();
    constexpr int kWide = 96, kTall = 64;  // 6 × 4 tiles
    constexpr float kAspectWide = float(kWide) / float(kTall);
    constexpr float kReach = 0.9f;  // frame heights: 58 pixels, so a few percent is pixels
    for (int row = 0; row < debris::kMaterialRows; ++row) {
        SCOPED_TRACE(::testing::Message() << "material row " << row);
        const debris::MaterialRow& m = debris::kMaterialTable[row];
        // Still pieces at depth 0: reach = size · (1 + mExpand) · 1.7 + mFlutA · 0.2.
        const float size = (kReach - m.mFlutA * 0.2f) / (1.7f * (1.f + m.mExpand));
        const float inside = 1.f / kTall;  // the reach ends this far inside the tile
        State state;
        Piece edge;  // left of the tile edge x = 48 px, in tile row 2
        edge.x = (48.f / kTall - (kReach - inside)) / kAspectWide;
        edge.y = 40.f / kTall;
        edge.size = size;
        edge.z = 0.f;
        edge.sd = 0.4f;
        state.Set(10, edge);
        Piece corner = edge;  // up and right of the corner (64, 48) px
        const float diagonal = (kReach - inside) / std::sqrt(2.f);
        corner.x = (64.f / kTall + diagonal) / kAspectWide;
        corner.y = 48.f / kTall + diagonal;
        corner.sd = 2.1f;
        state.Set(70, corner);

        Frame frame;
        frame.state = &state;
        frame.row = m;
        frame.width = kWide;
        frame.height = kTall;
        frame.aspect = kAspectWide;
        frame.picture = Image(kWide, kTall);
        const Field faithful = Render(frame);
        frame.binnedRow = row;
        const Field binned = Render(frame);
        float worst = 0.f;
        int worstX = -1, worstY = -1;
        for (int y = 0; y < kTall; ++y)
            for (int x = 0; x < kWide; ++x)
                for (int c = 0; c < 4; ++c) {
                    const float d = std::fabs(faithful.At(x, y, c) - binned.At(x, y, c));
                    if (d > worst) {
                        worst = d;
                        worstX = x;
                        worstY = y;
                    }
                }
        EXPECT_LE(worst, 1e-6f) << "the binned render differs at pixel (" << worstX << ", " << worstY << ") by " << worst;
    }
}

}  // namespace
