// Where each debris render samples its pixels. A host may draw into part of a larger
// framebuffer: every pass must place the output pixel (x, y) of its viewport at uv =
// (x + 0.5, y + 0.5) / size, the faithful pass's position, whatever the viewport's corner,
// the layered pass's bands or the binned pass's tiles. The atlas here is a texel-fine
// pattern, so that a piece sampled anywhere else shows at once.
#include "tests/debris/render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;

constexpr int kW = 48;
constexpr int kH = 72;  // two of the layered pass's bands
constexpr int kFbW = 61;
constexpr int kFbH = 83;
constexpr int kX0 = 9;  // the viewport's corner in the framebuffer
constexpr int kY0 = 7;
const Rgba kMarker = {0.25f, 0.5f, 0.75f, 1.f};  // what the framebuffer holds outside the viewport

enum class Path { kFaithful, kBinned, kLayered };

// The picture: a gradient with a fine stripe, half transparent, so that it too shows where
// it is sampled.
Image Picture() {
    Image picture(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float a = 0.3f + 0.4f * float(x) / kW;
            picture.Set(x, y, {a * float(y) / kH, a * ((x + y) % 3) / 2.f, a * 0.5f, a});
        }
    return picture;
}

// Texels of alternating colour and alpha, none of them empty.
Image Atlas() {
    return rendertest::MakeAtlas([](int i, int tx, int ty) -> Rgba {
        const bool odd = (tx + ty + i) % 2 == 1;
        const float a = odd ? 0.9f : 0.4f;
        return {a * (odd ? 0.9f : 0.1f), a * 0.3f * float(tx % 4), a * (odd ? 0.2f : 0.8f), a};
    });
}

// Draws the frame at `origin` in a framebuffer of `fb` pixels (holding the marker colour),
// reads the whole framebuffer back.
Field Draw(Path path, int row, const rendertest::State& state, const int origin[2], const int fb[2]) {
    ffglex::FFGLScreenQuad& quad = fieldtest::Quad();
    debris::RenderInputs in;
    in.picture = fieldtest::MakeTexture(Picture(), GL_RGBA8);
    in.atlas = fieldtest::MakeTexture(Atlas(), GL_RGBA8);
    for (int k = 0; k < 4; ++k) in.state[k] = fieldtest::MakeTexture(state.s[k], GL_RGBA32F);
    in.aspect = float(kW) / float(kH);
    in.ptime = 1.3f;
    ffglex::FFGLFBO target;
    EXPECT_TRUE(target.Initialise(GLuint(fb[0]), GLuint(fb[1]), GL_RGBA32F));
    GLint saved[4];
    glGetIntegerv(GL_VIEWPORT, saved);
    glBindFramebuffer(GL_FRAMEBUFFER, target.GetGLID());
    glViewport(0, 0, fb[0], fb[1]);
    glClearColor(kMarker[0], kMarker[1], kMarker[2], kMarker[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    const GLint viewport[4] = {origin[0], origin[1], kW, kH};
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    switch (path) {
        case Path::kFaithful: rendertest::Pass().Run(quad, in, debris::kMaterialTable[row]); break;
        case Path::kBinned: EXPECT_TRUE(rendertest::BinnedPass().Run(quad, in, row, viewport)); break;
        case Path::kLayered:
            EXPECT_TRUE(rendertest::LayeredPass().Compile(row));
            EXPECT_TRUE(rendertest::LayeredPass().Run(quad, in, row, viewport));
            break;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(saved[0], saved[1], saved[2], saved[3]);
    Field out = fieldtest::Read(target.GetTextureID());
    target.Release();
    fieldtest::DeleteTexture(in.picture);
    fieldtest::DeleteTexture(in.atlas);
    for (GLuint& t : in.state) fieldtest::DeleteTexture(t);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return out;
}

// Fragments (row 0) and cut polygons (row 1) across the band edge at row 64 and the tile
// corners, near and far, one old and fast.
rendertest::State Pieces() {
    rendertest::State state;
    const float spots[][2] = {{24.3f, 64.2f}, {10.7f, 30.4f}, {37.2f, 50.9f}, {16.5f, 9.6f}};
    for (int k = 0; k < 4; ++k) {
        rendertest::Piece p;
        p.x = spots[k][0] / kW, p.y = spots[k][1] / kH;
        p.size = 0.09f + 0.02f * k, p.ang = 0.4f + 1.1f * k, p.tilt = 0.3f * k, p.sd = 1.7f + 2.3f * k;
        p.z = k % 2 ? 0.2f : -0.3f;
        if (k == 3) p.life = 0.4f, p.vx = 1.2f, p.vy = -0.7f;
        state.Set(5 + 17 * k, p);
    }
    return state;
}

TEST(DebrisPixelPlace, EveryPathSamplesTheFaithfulPositionsInAnOffsetViewport) {
    testsupport::MainContext();
    const rendertest::State state = Pieces();
    const int atZero[2] = {0, 0};
    const int own[2] = {kW, kH};
    const int offset[2] = {kX0, kY0};
    const int larger[2] = {kFbW, kFbH};
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const Field reference = Draw(Path::kFaithful, row, state, atZero, own);
        Image picture = Picture();
        float shown = 0.f;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 4; ++c)
                    shown = std::max(shown, std::fabs(reference.At(x, y, c) - picture.At(x, y)[c]));
        ASSERT_GT(shown, 0.2f) << "the pieces hardly show";
        for (Path path : {Path::kFaithful, Path::kBinned, Path::kLayered}) {
            SCOPED_TRACE(int(path));
            const Field out = Draw(path, row, state, offset, larger);
            // The faithful pass to the last bit; the binned pass, whose material constants
            // are folded in, within the last bits of a float; the layered pass's half-float
            // layers within 1/255.
            const float allowed = path == Path::kLayered ? 1.f / 255.f : (path == Path::kBinned ? 1e-6f : 0.f);
            float inside = 0.f, outside = 0.f;
            for (int y = 0; y < kFbH; ++y)
                for (int x = 0; x < kFbW; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const bool in = x >= kX0 && x < kX0 + kW && y >= kY0 && y < kY0 + kH;
                        if (in)
                            inside = std::max(inside, std::fabs(out.At(x, y, c) - reference.At(x - kX0, y - kY0, c)));
                        else
                            outside = std::max(outside, std::fabs(out.At(x, y, c) - kMarker[size_t(c)]));
                    }
            EXPECT_LE(inside, allowed) << "by " << inside * 255.f << "/255";
            EXPECT_EQ(outside, 0.f) << "drew outside its viewport";
        }
    }
}

}  // namespace
