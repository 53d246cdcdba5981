// The debris render pass drawn on llvmpipe from hand-made piece states: valid
// premultiplied output for every material, depth ordering against the picture, the picture
// passed through untouched without living pieces, atlas tiles, grid snapping, the shapes,
// and the GL state it leaves.
#include "tests/debris/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;
using rendertest::Frame;
using rendertest::H21;
using rendertest::kAspect;
using rendertest::kH;
using rendertest::kPieces;
using rendertest::kW;
using rendertest::MakeAtlas;
using rendertest::Pass;
using rendertest::Piece;
using rendertest::PlainAtlas;
using rendertest::Render;
using rendertest::State;

float MaxDiff(const Field& a, const Field& b) {
    float d = 0;
    for (size_t k = 0; k < a.rgba.size(); ++k) d = std::max(d, std::fabs(a.rgba[k] - b.rgba[k]));
    return d;
}

// Largest difference between a frame and a picture of the same size.
float MaxDiff(const Field& a, const Image& b) {
    float d = 0;
    for (size_t k = 0; k < a.rgba.size(); ++k) d = std::max(d, std::fabs(a.rgba[k] - b.rgba[k]));
    return d;
}

// The first pixel that is not valid premultiplied colour, as text; empty when all are.
std::string FirstInvalidPixel(const Field& f) {
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const float* p = f.At(x, y);
            bool ok = std::isfinite(p[3]) && p[3] >= 0.f && p[3] <= 1.f;
            for (int c = 0; c < 3; ++c) ok = ok && std::isfinite(p[c]) && p[c] >= 0.f && p[c] <= p[3];
            if (!ok)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") = " + std::to_string(p[0]) + " " +
                       std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
        }
    return "";
}

// The picture as an RGBA8 texture holds it: values rounded to 1/255, so that expected
// outputs can be compared with what the pass actually sampled.
Image Quantised(Image image) {
    for (float& v : image.rgba) v = std::round(std::clamp(v, 0.f, 1.f) * 255.f) / 255.f;
    return image;
}

// An opaque, colourful picture.
Image OpaquePicture() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            img.Set(x, y, {0.1f + 0.8f * x / (kW - 1.f), 0.3f + 0.4f * y / (kH - 1.f), 0.6f - 0.3f * x / (kW - 1.f), 1});
    return Quantised(img);
}

// A picture with a soft subject in the middle: opaque there, transparent at the sides.
Image SubjectPicture() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float a = std::clamp(1.f - std::fabs(x - kW / 2.f) / 10.f, 0.f, 1.f);
            img.Set(x, y, {0.7f * a, 0.4f * a, 0.2f * a, a});
        }
    return Quantised(img);
}

// A crowd of pieces over the whole frame: still and fast, young and dying, tilted and
// turned, on the floor and high up, overlapping one another. Piece k of 12 lies at depth
// zEven + dzEven · k when k is even, zOdd + dzOdd · k when odd.
State Crowd(float zEven, float dzEven, float zOdd, float dzOdd) {
    State st;
    const float xs[] = {0.2f, 0.35f, 0.5f, 0.5f, 0.52f, 0.65f, 0.8f, 0.3f, 0.7f, 0.45f, 0.55f, 0.1f};
    const float ys[] = {0.5f, 0.6f, 0.5f, 0.48f, 0.05f, 0.4f, 0.7f, 0.04f, 0.2f, 0.9f, 0.3f, 0.6f};
    for (int k = 0; k < 12; ++k) {
        Piece p;
        p.x = xs[k];
        p.y = ys[k];
        p.vx = (k % 3 == 0) ? 0.f : 0.9f * std::sin(float(k));
        p.vy = (k % 3 == 0) ? 0.f : -1.2f * std::cos(float(k) * 0.7f);
        p.life = 1.f - 0.085f * k;
        p.ang = 0.5f * k;
        p.tilt = 0.7f * k;
        p.size = 0.05f + 0.012f * k;
        p.sd = 8.1f * k;
        p.z = (k % 2 == 0) ? zEven + dzEven * k : zOdd + dzOdd * k;
        st.Set(k * 8 + 1, p);
    }
    return st;
}

// ---------------------------------------------------------------------------------------

TEST(DebrisRender, OutputIsValidPremultipliedColourForEveryMaterial) {
    testsupport::MainContext();
    const State crowd = Crowd(-0.3f, -0.07f, 0.f, 0.2f);
    // A zero-sized living piece exactly on a pixel centre, still: nothing divides by it.
    State degenerate = crowd;
    Piece dot;
    dot.x = 20.5f / kW;
    dot.y = 12.5f / kH;
    dot.size = 0.f;
    dot.z = -0.5f;
    degenerate.Set(95, dot);
    dot.z = 0.f;
    degenerate.Set(94, dot);

    const Image pictures[] = {Image(kW, kH), OpaquePicture(), SubjectPicture()};
    for (int rowIndex = 0; rowIndex < debris::kMaterialRows; ++rowIndex) {
        for (const State* st : {&crowd, static_cast<const State*>(&degenerate)}) {
            for (const Image& picture : pictures) {
                SCOPED_TRACE(::testing::Message() << "row " << rowIndex << (st == &crowd ? " crowd" : " degenerate")
                                                  << " picture alpha " << picture.rgba[3]);
                Frame frame;
                frame.state = st;
                frame.picture = picture;
                frame.row = debris::kMaterialTable[rowIndex];
                const Field out = Render(frame);
                EXPECT_EQ(FirstInvalidPixel(out), "");
                EXPECT_GT(MaxDiff(out, picture), 0.05f) << "the pieces must draw something";
            }
        }
    }
}

// Front pieces over opaque black must look exactly as they do over nothing: a piece whose
// colour exceeded its coverage would add light over black that it cannot show on its own.
TEST(DebrisRender, OverAnOpaquePictureOnlyPiecesInFrontShow) {
    testsupport::MainContext();
    const Image opaque = OpaquePicture();
    // Behind or at the subject's depth, including z = −0.04 just short of the front layer,
    // pieces lying on the floor (their contact shadow) and glowing pieces.
    State behind = Crowd(-0.04f, 0.1f, 0.f, 0.2f);
    Piece high;  // above the floor strip, so that the strip shows only its shadow
    high.x = 0.85f;
    high.y = 0.2f;
    high.size = 0.06f;
    high.z = 0.2f;
    behind.Set(95, high);
    State withFront = behind;
    Piece front;
    front.x = 0.3f;
    front.y = 0.3f;
    front.z = -0.06f;
    withFront.Set(90, front);

    for (int rowIndex = 0; rowIndex < debris::kMaterialRows; ++rowIndex) {
        SCOPED_TRACE(::testing::Message() << "row " << rowIndex);
        Frame frame;
        frame.row = debris::kMaterialTable[rowIndex];
        frame.state = &behind;
        const Field overNothing = Render(frame);
        EXPECT_GT(overNothing.MaxAbs(3), 0.3f) << "the pieces behind exist";
        float shadow = 0;
        for (int x = 30; x < 37; ++x) shadow = std::max(shadow, overNothing.At(x, 0, 3));
        EXPECT_GT(shadow, 0.02f) << "the floor shadow exists";

        frame.picture = opaque;
        EXPECT_LT(MaxDiff(Render(frame), opaque), 1e-6f) << "pieces behind, their glow and shadow are hidden";

        frame.state = &withFront;
        const Field shown = Render(frame);
        EXPECT_GT(MaxDiff(shown, opaque), 0.05f) << "a piece at z = -0.06 shows";
        // Only around that piece.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float dx = (x + 0.5f) / kH - 0.3f * kAspect, dy = (y + 0.5f) / kH - 0.3f;
                if (dx * dx + dy * dy < 0.5f * 0.5f) continue;
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(shown.At(x, y, c), opaque.rgba[(size_t(y) * kW + x) * 4 + c], 1e-6f) << x << "," << y;
            }
    }
}

TEST(DebrisRender, WithoutLivingPiecesTheOutputIsThePicture) {
    testsupport::MainContext();
    // Dead pieces: never born (all zero) and died with their last values kept.
    State dead;
    Piece gone;
    gone.life = 0.f;
    gone.y = 0.02f;  // on the floor, where a living piece would cast a shadow
    for (int i = 0; i < kPieces; i += 5) {
        gone.x = (i + 0.5f) / kPieces;
        gone.z = i % 2 ? -0.5f : 0.3f;
        dead.Set(i, gone);
    }

    Frame frame;
    frame.state = &dead;
    frame.row = debris::kMaterialTable[6];  // glowing points of light
    const Field empty = Render(frame);
    for (float v : empty.rgba) ASSERT_EQ(v, 0.f) << "a transparent picture stays transparent";

    frame.picture = SubjectPicture();
    EXPECT_LT(MaxDiff(Render(frame), frame.picture), 1e-6f);

    // A smaller picture is scaled up bilinearly to the viewport.
    Image small(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const float a = (x + y) % 3 == 0 ? 1.f : 0.4f + 0.05f * x;
            small.Set(x, y, {a * x / 9.f, a * y / 5.f, a * 0.5f, a});
        }
    small = Quantised(small);
    frame.picture = small;
    for (int rowIndex : {0, 8, 9}) {
        frame.row = debris::kMaterialTable[rowIndex];
        const Field out = Render(frame);
        float worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Bilinear sample of the small picture at this pixel's centre, edges clamped.
                const float tx = (x + 0.5f) / kW * 10 - 0.5f, ty = (y + 0.5f) / kH * 6 - 0.5f;
                const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
                const float fx = tx - x0, fy = ty - y0;
                auto at = [&](int sx, int sy, int c) { return small.At(std::clamp(sx, 0, 9), std::clamp(sy, 0, 5))[c]; };
                for (int c = 0; c < 4; ++c) {
                    const float ref = (1 - fy) * ((1 - fx) * at(x0, y0, c) + fx * at(x0 + 1, y0, c)) +
                                      fy * ((1 - fx) * at(x0, y0 + 1, c) + fx * at(x0 + 1, y0 + 1, c));
                    worst = std::max(worst, std::fabs(out.At(x, y, c) - ref));
                }
            }
        EXPECT_LT(worst, 1.5f / 255.f) << "row " << rowIndex;  // llvmpipe filters 8-bit textures in 8-bit steps
    }
}

// A row with the given shape; everything else from the Fragment row, so that only the
// shape differs.
debris::MaterialRow WithShape(int shape) {
    debris::MaterialRow row = debris::kMaterialTable[0];
    row.mShape = shape;
    return row;
}

TEST(DebrisRender, APieceShowsItsOwnTile) {
    testsupport::MainContext();
    constexpr int kPiece = 13;  // tile (1, 1)
    State st;
    Piece p;
    p.x = 0.5f;
    p.y = 0.5f;
    p.size = 0.3f;
    p.sd = 2.f;
    st.Set(kPiece, p);

    // The tile's centre (texels 6 … 25 both ways) and its border, each a colour of its own.
    auto atlasWith = [](Rgba centre, Rgba border, Rgba others) {
        return MakeAtlas([=](int i, int tx, int ty) -> Rgba {
            if (i != kPiece) return others;
            const bool inner = tx >= 6 && tx < 26 && ty >= 6 && ty < 26;
            return inner ? centre : border;
        });
    };
    const Rgba blue{0.1f, 0.2f, 0.9f, 1}, red{0.9f, 0.1f, 0.1f, 1}, yellow{0.9f, 0.9f, 0.1f, 1};
    const Rgba orange{0.9f, 0.5f, 0.1f, 1}, grey{0.5f, 0.5f, 0.5f, 1}, green{0.1f, 0.9f, 0.2f, 1};
    const Image base = atlasWith(blue, red, yellow);
    const Image othersChanged = atlasWith(blue, red, grey);
    const Image centreChanged = atlasWith(orange, red, yellow);
    const Image borderChanged = atlasWith(blue, green, yellow);

    for (int shape = 0; shape <= 8; ++shape) {
        SCOPED_TRACE(::testing::Message() << "shape " << shape);
        Frame frame;
        frame.state = &st;
        frame.row = WithShape(shape);
        frame.ptime = 0.2f;  // a slot in which the pixel shape is not blinking off
        frame.atlas = base;
        const Field ref = Render(frame);
        EXPECT_GT(ref.MaxAbs(3), 0.3f);
        frame.atlas = othersChanged;
        EXPECT_EQ(MaxDiff(Render(frame), ref), 0.f) << "other pieces' tiles are not read";
        frame.atlas = centreChanged;
        EXPECT_GT(MaxDiff(Render(frame), ref), 0.1f) << "the tile centre is read";
        frame.atlas = borderChanged;
        const float border = MaxDiff(Render(frame), ref);
        if (shape <= 2 || shape == 8)
            EXPECT_GT(border, 0.1f) << "the whole tile is shown";
        else
            EXPECT_LT(border, 2e-3f) << "only the colour of the tile centre is used";
    }
}

TEST(DebrisRender, ShapesDifferFromEachOther) {
    testsupport::MainContext();
    State st;
    Piece p;
    p.x = 0.5f;
    p.y = 0.5f;
    p.vx = 0.2f;
    p.vy = 0.3f;
    p.size = 0.25f;
    p.ang = 0.4f;
    p.tilt = 0.5f;
    p.sd = 5.f;
    st.Set(30, p);
    std::vector<Field> outs;
    for (int shape = 0; shape <= 8; ++shape) {
        Frame frame;
        frame.state = &st;
        frame.row = WithShape(shape);
        frame.ptime = 0.2f;
        outs.push_back(Render(frame));
        EXPECT_EQ(FirstInvalidPixel(outs.back()), "") << "shape " << shape;
    }
    for (int a = 0; a <= 8; ++a)
        for (int b = a + 1; b <= 8; ++b) EXPECT_GT(MaxDiff(outs[size_t(a)], outs[size_t(b)]), 0.1f) << a << " vs " << b;
}

// Within a layer a later piece lies over an earlier one; the front layer lies over the
// back layer whatever the order.
TEST(DebrisRender, LaterPiecesLieOverEarlierOnesWithinTheirLayer) {
    testsupport::MainContext();
    const Image atlas = MakeAtlas([](int i, int, int) -> Rgba {
        if (i == 10) return {0.9f, 0.1f, 0.1f, 1};
        if (i == 20) return {0.1f, 0.9f, 0.1f, 1};
        return {0.1f, 0.1f, 0.9f, 1};
    });
    struct Case {
        float z10, z20;
        bool redOnTop;
    };
    const Case cases[] = {{-0.3f, -0.3f, false}, {0.2f, 0.2f, false}, {-0.3f, 0.2f, true}, {0.2f, -0.3f, false}};
    for (const Case& c : cases) {
        State st;
        Piece p;
        p.size = 0.3f;
        p.z = c.z10;
        st.Set(10, p);
        p.z = c.z20;
        st.Set(20, p);
        Frame frame;
        frame.state = &st;
        frame.atlas = atlas;
        const Rgba centre = [&] {
            const Field out = Render(frame);
            const float* v = out.At(kW / 2, kH / 2);
            return Rgba{v[0], v[1], v[2], v[3]};
        }();
        SCOPED_TRACE(::testing::Message() << "z " << c.z10 << " / " << c.z20);
        EXPECT_GT(centre[3], 0.9f);
        if (c.redOnTop)
            EXPECT_GT(centre[0], 4 * centre[1]);
        else
            EXPECT_GT(centre[1], 4 * centre[0]);
    }
}


TEST(DebrisRender, QuantisedPiecesSnapToCellsOfTheirOwnSize) {
    testsupport::MainContext();
    constexpr int kPiece = 40;
    // A piece of half-extent 0.125 frame heights: three pixels at 24 pixels high, so its
    // grid cells are three pixels wide and cell k spans pixel columns 3k … 3k + 2.
    constexpr float kCell = 0.125f;
    float ptime = 0.f;  // a slot in which the piece is drawn (pixels blink off in ~18 %)
    while (H21(float(kPiece), std::floor(ptime * 15.f)) < 0.4f) ptime += 1.f / 15.f;

    auto frameAt = [&](float cellX, float cellY, float quant) {
        State st;
        Piece p;
        p.x = cellX * kCell / kAspect;  // z = 0: no perspective, the centre is (x · aspect, y)
        p.y = cellY * kCell;
        p.size = kCell;
        p.z = 0.f;
        st.Set(kPiece, p);
        Frame frame;
        frame.state = &st;
        frame.row = debris::kMaterialTable[9];  // Digital
        frame.row.mQuant = quant;
        frame.ptime = ptime;
        return Render(frame);
    };

    const Field a = frameAt(4.2f, 2.3f, 1.f);
    EXPECT_EQ(FirstInvalidPixel(a), "");
    // The block sits on the centre of cell (4, 2): pixel (13, 7), ±0.7 half-extents = ±2 pixels.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = std::abs(x - 13) <= 2 && std::abs(y - 7) <= 2;
            EXPECT_EQ(a.At(x, y, 3) > 0.5f, inside) << x << "," << y;
        }
    EXPECT_LT(MaxDiff(frameAt(4.8f, 2.9f, 1.f), a), 1e-6f) << "moving within the cell changes nothing";
    EXPECT_LT(MaxDiff(frameAt(4.05f, 2.6f, 1.f), a), 1e-6f) << "moving within the cell changes nothing";
    EXPECT_GT(MaxDiff(frameAt(5.2f, 2.3f, 1.f), a), 0.3f) << "crossing into the next cell jumps";
    EXPECT_GT(MaxDiff(frameAt(4.2f, 3.1f, 1.f), a), 0.3f) << "crossing into the cell above jumps";
    EXPECT_GT(MaxDiff(frameAt(4.8f, 2.3f, 0.f), frameAt(4.2f, 2.3f, 0.f)), 0.3f) << "unsnapped pieces move";
}

// A still, face-on pixel piece over its uniform tile, against the lighting worked out by
// hand: key light 0.34 + 0.8 · |n · Lk| with n = (0, 0, 1), room light from the picture
// around the pixel, the light bounced off the floor, the piece's variety, the dimming of
// far pieces and the thinning of pieces away from the subject's depth.
TEST(DebrisRender, APieceIsLitByKeyRoomAndFloorLight) {
    testsupport::MainContext();
    constexpr int kPiece = 30;
    float ptime = 0.f;
    while (H21(float(kPiece), std::floor(ptime * 15.f)) < 0.4f) ptime += 1.f / 15.f;
    const Rgba tile{0.6f, 0.4f, 0.2f, 1.f};
    const float alb[3] = {std::round(0.6f * 255) / 255, std::round(0.4f * 255) / 255, std::round(0.2f * 255) / 255};
    const float grey = std::round(0.4f * 255) / 255;
    const float key = 0.34f + 0.8f * 0.6202f;
    const float nearFloor = std::exp(-(0.5f - 0.03f) * 10.f);

    struct Case {
        float z, sd;
        bool greyPicture;
    };
    const Case cases[] = {{0.f, 0.f, false}, {1.f, 0.f, false}, {-1.f, 0.5f, false}, {-0.5f, 0.2f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "z " << c.z << " sd " << c.sd << (c.greyPicture ? " grey" : ""));
        State st;
        Piece p;
        p.x = 0.5f;
        p.y = 0.5f;
        p.size = 0.2f;
        p.sd = c.sd;
        p.z = c.z;
        st.Set(kPiece, p);
        Frame frame;
        frame.state = &st;
        frame.row = debris::kMaterialTable[9];
        frame.row.mQuant = 0.f;  // centred on the frame, not on a grid cell
        frame.ptime = ptime;
        frame.atlas = MakeAtlas([&](int, int, int) { return tile; });
        if (c.greyPicture) frame.picture = Image(kW, kH, {grey, grey, grey, 1});
        const Field out = Render(frame);

        float v = c.sd * 3.17f;
        const float variety = 0.72f + 0.56f * (v - std::floor(v));
        const float dimming = c.z > 0 ? 1.f - std::min(c.z * 0.18f, 0.45f) : 1.f;
        const float coverage = 1.f - std::min(std::fabs(c.z) * 0.35f, 0.6f) * 0.35f;
        const float env = c.greyPicture ? grey : 0.f;
        const float floorLight = c.greyPicture ? grey * 0.25f * nearFloor : 0.f;
        const float* got = out.At(kW / 2, kH / 2);
        for (int ch = 0; ch < 3; ++ch) {
            const float lit = std::min(alb[ch] * (key + env * 0.45f + floorLight), 1.f) * variety * dimming;
            const float expected = lit * coverage + (c.greyPicture ? grey * (1 - coverage) : 0.f);
            EXPECT_NEAR(got[ch], expected, 2e-3f) << "channel " << ch;
        }
        EXPECT_NEAR(got[3], c.greyPicture ? 1.f : coverage, 1e-4f);
    }
}

TEST(DebrisRender, PixelPiecesBlinkOffInSomeSlots) {
    testsupport::MainContext();
    constexpr int kPiece = 7;
    float on = -1.f, off = -1.f;
    for (int slot = 0; slot < 200 && (on < 0 || off < 0); ++slot) {
        const float h = H21(float(kPiece), float(slot));
        if (h > 0.4f && on < 0) on = (slot + 0.5f) / 15.f;
        if (h < 0.1f && off < 0) off = (slot + 0.5f) / 15.f;
    }
    ASSERT_GE(on, 0.f);
    ASSERT_GE(off, 0.f);
    State st;
    Piece p;
    st.Set(kPiece, p);
    Frame frame;
    frame.state = &st;
    frame.row = debris::kMaterialTable[9];
    frame.ptime = on;
    EXPECT_GT(Render(frame).MaxAbs(3), 0.5f);
    frame.ptime = off;
    EXPECT_EQ(Render(frame).MaxAbs(3), 0.f);
}

// A living piece of no size draws nothing, even on the pixel at its very centre, where
// its own coordinates are 0 / 0.
TEST(DebrisRender, APieceOfNoSizeDrawsNothing) {
    testsupport::MainContext();
    const Image picture = SubjectPicture();
    for (int rowIndex = 0; rowIndex < debris::kMaterialRows; ++rowIndex) {
        for (float z : {0.f, -0.5f}) {
            State st;
            Piece p;
            p.x = 20.5f / kW;
            p.y = 12.5f / kH;
            p.size = 0.f;
            p.z = z;
            st.Set(0, p);
            Frame frame;
            frame.state = &st;
            frame.picture = picture;
            frame.row = debris::kMaterialTable[rowIndex];
            EXPECT_LT(MaxDiff(Render(frame), picture), 1e-6f) << "row " << rowIndex << " z " << z;
        }
    }
}

// Values no caller should send fall back to the 16:9 frame and a stopped clock, instead
// of spreading NaN through the frame.
TEST(DebrisRender, UnusableAspectOrClockFallsBackToDefaults) {
    testsupport::MainContext();
    State crowd = Crowd(-0.3f, -0.07f, 0.f, 0.2f);
    Piece moving;  // a fast piece, so that the frame interval matters
    moving.vx = 2.f;
    crowd.Set(95, moving);
    Frame frame;
    frame.state = &crowd;
    frame.picture = SubjectPicture();
    frame.row = debris::kMaterialTable[7];  // sparks: stretched by speed, flickering with the clock
    frame.aspect = 1.7778f;
    frame.ptime = 0.f;
    frame.lastDt = 0.f;
    const Field fallback = Render(frame);
    EXPECT_EQ(FirstInvalidPixel(fallback), "");
    for (float bad : {0.f, -1.f, std::nanf(""), INFINITY}) {
        frame.aspect = bad;
        frame.ptime = bad == 0.f ? 0.f : bad;
        frame.lastDt = bad == 0.f ? -1.f : bad;
        EXPECT_EQ(MaxDiff(Render(frame), fallback), 0.f) << bad;
    }
}

TEST(DebrisRender, LeavesGlStateAsFoundAndNoError) {
    testsupport::MainContext();
    fieldtest::Quad();
    Pass();
    const State crowd = Crowd(-0.3f, -0.07f, 0.f, 0.2f);
    const Image picture = SubjectPicture();
    debris::RenderInputs in;
    in.picture = fieldtest::MakeTexture(picture, GL_RGBA8);
    in.atlas = fieldtest::MakeTexture(PlainAtlas(), GL_RGBA8);
    for (int k = 0; k < 4; ++k) in.state[k] = fieldtest::MakeTexture(crowd.s[k], GL_RGBA32F);
    {
        fieldtest::StateProbe probe;  // odd viewport, separate draw and read framebuffers
        Pass().Run(fieldtest::Quad(), in, debris::kMaterialTable[5]);
        probe.Check();
        for (int unit = 5; unit >= 4; --unit) {
            GLint bound = -1;
            glActiveTexture(GL_TEXTURE0 + GLenum(unit));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0) << "texture on unit " << unit;
        }
        glActiveTexture(GL_TEXTURE0);
    }
    fieldtest::DeleteTexture(in.picture);
    fieldtest::DeleteTexture(in.atlas);
    for (GLuint& t : in.state) fieldtest::DeleteTexture(t);
}

TEST(DebrisRender, CompilesOnceAndReleases) {
    testsupport::MainContext();
    debris::RenderPass pass;
    EXPECT_FALSE(pass.IsReady());
    ASSERT_TRUE(pass.Compile());
    EXPECT_TRUE(pass.Compile()) << "a second compile keeps the program";
    EXPECT_TRUE(pass.IsReady());
    pass.Release();
    EXPECT_FALSE(pass.IsReady());
    // Run without a program draws nothing and leaves no error.
    debris::RenderInputs in;
    fieldtest::StateProbe probe;
    pass.Run(fieldtest::Quad(), in, debris::kMaterialTable[0]);
    probe.Check();
}

}  // namespace
