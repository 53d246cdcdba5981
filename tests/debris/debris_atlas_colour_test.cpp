// How a piece reads its atlas tile's colour. An 8-bit texel with an alpha of a few 255ths
// has its straight colour in a few levels only; read as colour over alpha, a nearly
// transparent patch of the picture would throw specks of full colour. Below an alpha of
// 1/16 the tile's colour is made up to 1/16 with the colour an empty tile shows, and from
// 1/16 up it is the tile's own straight colour.
#include "tests/debris/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using rendertest::Rgba;

// Sand grains (row 8) read their tile at its centre; an empty tile shows grey 0.7.
const debris::MaterialRow& kSand = debris::kMaterialTable[8];

// One grain in the middle of the frame over a transparent picture, its tile all `texel`.
fieldtest::Field Grain(Rgba texel) {
    rendertest::State state;
    rendertest::Piece p;
    p.size = 0.25f, p.z = -0.3f, p.sd = 1.f;
    state.Set(0, p);
    rendertest::Frame frame;
    frame.state = &state;
    frame.row = kSand;
    frame.atlas = rendertest::MakeAtlas([&](int, int, int) { return texel; });
    return rendertest::Render(frame);
}

float Largest(const fieldtest::Field& a, const fieldtest::Field& b) {
    float d = 0.f;
    for (size_t i = 0; i < a.rgba.size(); ++i) d = std::max(d, std::fabs(a.rgba[i] - b.rgba[i]));
    return d;
}

TEST(DebrisAtlasColour, NearlyTransparentTexelsFadeToTheEmptyTilesColour) {
    testsupport::MainContext();
    auto byte = [](int v) { return float(v) / 255.f; };
    // Straight (0.8, 0.2, 0.4) at alpha 16/255 (just above 1/16) and opaque.
    const fieldtest::Field at16 = Grain({byte(13), byte(3), byte(6), byte(16)});
    const fieldtest::Field opaque = Grain({13.f / 16.f, 3.f / 16.f, 6.f / 16.f, 1.f});
    float shown = 0.f;
    for (float v : opaque.rgba) shown = std::max(shown, v);
    ASSERT_GT(shown, 0.2f) << "the grain does not show";
    EXPECT_LE(Largest(at16, opaque) * 255.f, 1.f) << "from an alpha of 1/16 up the texel's own colour";

    // Empty: the grey an empty tile shows.
    const fieldtest::Field grey = Grain({0.7f, 0.7f, 0.7f, 1.f});
    EXPECT_LE(Largest(Grain({0.f, 0.f, 0.f, 0.f}), grey) * 255.f, 1.f);

    // Alpha 2/255 and the whole of it red: made up to 1/16 with grey, the colour is
    // (2/255 + 0.7 (1/16 − 2/255)) · 16 in red and 0.7 (1/16 − 2/255) · 16 in green and blue,
    // not the full red that colour over alpha gives.
    const float a = byte(2), fill = 0.7f * (1.f / 16.f - a) * 16.f;
    const fieldtest::Field faint = Grain({a, 0.f, 0.f, a});
    const fieldtest::Field expected = Grain({a * 16.f + fill, fill, fill, 1.f});
    EXPECT_LE(Largest(faint, expected) * 255.f, 1.f);
    const fieldtest::Field red = Grain({1.f, 0.f, 0.f, 1.f});
    EXPECT_GT(Largest(faint, red) * 255.f, 40.f) << "a speck of full colour";
}

}  // namespace
