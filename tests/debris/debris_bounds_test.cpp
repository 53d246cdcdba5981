// The layered debris render's bounds (debris_piece_bound_fs.h) leave out no pixel the
// faithful render draws. For every shape, a frame of twelve large pieces, set apart so that
// none hides another's edge, at sub-pixel offsets, turns and phases that put the shapes'
// tightest reach on pixel centres: the fragment's and the polygon's corners between two of
// the fan's sectors, the cloud's and the spark's soft edges where coverage meets the cut,
// the light's halo, stretched drops, melting pieces whose blob outgrows the shape. A pixel
// where the faithful render differs from the picture alone but the layered one does not is
// a pixel the bound left out; there must be none. (A left-out pixel changes the output by
// less than 1/255 there, so the comparison is of float outputs, not of bytes.)
#include "tests/debris/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using fieldtest::Field;
using fieldtest::Image;

constexpr int kW = 192;
constexpr int kH = 168;
// The pieces keep above the floor strip (their contact shadows fade out sideways where a
// byte or a half float no longer shows them, by design).
constexpr float kLowest = 0.25f;

struct Case {
    const char* name;
    int row;           // material row
    float size;        // piece size, frame heights
    float speed;       // frame heights per second along the piece's own direction
    float life;        // 1 young … below 0.5 melting
    float pictureAlpha;  // the picture's alpha everywhere (0: transparent)
    int cols = 4, rows = 3;  // the grid of pieces
};

const Case kCases[] = {
    {"fragment corners", 0, 0.11f, 0.f, 1.f, 0.f},
    {"large fragments", 0, 0.2f, 0.f, 1.f, 0.f, 3, 2},
    {"fragments melting", 0, 0.1f, 0.3f, 0.2f, 0.f},
    {"polygon corners", 1, 0.12f, 0.f, 1.f, 0.f},
    {"large polygons", 1, 0.2f, 0.f, 1.f, 0.f, 3, 2},
    {"polygons fast and melting", 1, 0.1f, 1.5f, 0.35f, 0.f},
    {"leaves", 2, 0.12f, 0.2f, 0.8f, 0.f},
    {"drops stretched", 3, 0.07f, 2.5f, 1.f, 0.f},
    {"cloud edges at the cut", 5, 0.07f, 0.3f, 0.9f, 0.f},
    {"clouds melting", 5, 0.06f, 0.f, 0.3f, 0.f},
    {"light halos", 6, 0.06f, 0.f, 1.f, 0.f},
    {"spark edges at the cut", 7, 0.04f, 2.f, 0.9f, 0.f},
    {"grains", 8, 0.08f, 0.5f, 0.6f, 0.f},
    {"pixels", 9, 0.07f, 0.f, 1.f, 0.f},
    // Behind a picture all but opaque: a piece there still shows in the last bits.
    {"fragments behind a nearly opaque picture", 0, 0.12f, 0.f, 1.f, 254.f / 255.f},
};

// Twelve pieces (six large ones) on a grid of cells over the frame's upper three quarters, each a little off its cell's centre by a
// different fraction of a pixel, turned, tilted and phased differently; every other one
// in front of the subject. Behind a picture they all lie behind it.
rendertest::State Pieces(const Case& c) {
    rendertest::State state;
    const int kCols = c.cols, kRows = c.rows;
    for (int k = 0; k < kCols * kRows; ++k) {
        rendertest::Piece p;
        const float fx = std::fmod(0.37f * float(k) + 0.11f, 1.f);
        const float fy = std::fmod(0.61f * float(k) + 0.23f, 1.f);
        p.x = ((float(k % kCols) + 0.5f) * kW / kCols + fx) / kW;
        p.y = kLowest + ((float(k / kCols) + 0.5f) * (1.f - kLowest) * kH / kRows + fy) / kH;
        const float dir = 0.9f * float(k) + 0.3f;
        p.vx = c.speed * std::cos(dir) / (float(kW) / kH);
        p.vy = c.speed * std::sin(dir);
        p.size = c.size * (0.85f + 0.03f * float(k % 5));
        p.life = c.life;
        p.ang = 0.53f * float(k) + 0.1f;
        p.tilt = 0.41f * float(k);
        p.sd = 0.7f + 1.37f * float(k);
        p.z = c.pictureAlpha > 0.f || k % 2 ? 0.15f : -0.2f;
        state.Set(3 + 7 * k, p);
    }
    return state;
}

Field RenderCase(const Case& c, const rendertest::State& state, int layeredRow) {
    rendertest::Frame frame;
    frame.state = &state;
    frame.row = debris::kMaterialTable[c.row];
    frame.picture = Image(kW, kH, {0.2f * c.pictureAlpha, 0.3f * c.pictureAlpha, 0.1f * c.pictureAlpha, c.pictureAlpha});
    frame.width = kW;
    frame.height = kH;
    frame.aspect = float(kW) / float(kH);
    frame.ptime = 1.7f;
    frame.layeredRow = layeredRow;
    return rendertest::Render(frame);
}

bool Same(const Field& a, const Field& b, int x, int y) {
    for (int ch = 0; ch < 4; ++ch)
        if (a.At(x, y, ch) != b.At(x, y, ch)) return false;
    return true;
}

class DebrisBounds : public ::testing::TestWithParam<Case> {};

TEST_P(DebrisBounds, LeaveOutNoPixelTheFaithfulRenderDraws) {
    testsupport::MainContext();
    const Case& c = GetParam();
    const rendertest::State state = Pieces(c);
    const Field alone = RenderCase(c, rendertest::State(), -1);
    const Field faithful = RenderCase(c, state, -1);
    const Field layered = RenderCase(c, state, c.row);
    int drawn = 0, leftOut = 0;
    float largest = 0.f;  // the largest change of a left-out pixel
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (Same(faithful, alone, x, y)) continue;
            ++drawn;
            if (!Same(layered, alone, x, y)) continue;
            ++leftOut;
            for (int ch = 0; ch < 4; ++ch) largest = std::max(largest, std::fabs(faithful.At(x, y, ch) - alone.At(x, y, ch)));
        }
    EXPECT_GT(drawn, 400) << "the pieces hardly show";
    EXPECT_EQ(leftOut, 0) << "of " << drawn << " pixels drawn; a left-out pixel changes by up to " << largest * 255.f
                          << "/255";
}

INSTANTIATE_TEST_SUITE_P(Shapes, DebrisBounds, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

}  // namespace
