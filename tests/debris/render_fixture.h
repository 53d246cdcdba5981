// Hand-made piece states drawn by the debris render passes on llvmpipe: the four state
// rows, atlases filled tile by tile, and one frame rendered into a float target.
#pragma once

#include "debris/debris_binned_render.h"
#include "debris/debris_layered_render.h"
#include "debris/debris_render_pass.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rendertest {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;

// Small output: the pass visits all 96 pieces per pixel and llvmpipe runs it on the CPU.
inline constexpr int kW = 40;
inline constexpr int kH = 24;
inline constexpr float kAspect = float(kW) / float(kH);
// Material rows the tests name.
inline const debris::MaterialRow& kFragment = debris::kMaterialTable[0];
inline const debris::MaterialRow& kWater = debris::kMaterialTable[3];

inline constexpr int kPieces = 96;

struct Piece {
    float x = 0.5f, y = 0.5f;    // position, frame UV
    float vx = 0.f, vy = 0.f;    // velocity, UV/s
    float life = 1.f, grav = 1.f, ang = 0.f, spin = 0.f;
    float size = 0.2f, sd = 3.f, spawned = 0.f, lifeS = 1.f;
    float z = -0.3f, vz = 0.f, tilt = 0.f, tspd = 0.f;
};

// The four 96 × 1 state rows; pieces not set stay all zero, which is dead.
struct State {
    Image s[4] = {Image(kPieces, 1), Image(kPieces, 1), Image(kPieces, 1), Image(kPieces, 1)};
    State& Set(int i, const Piece& p) {
        s[0].Set(i, 0, {p.x, p.y, p.vx, p.vy});
        s[1].Set(i, 0, {p.life, p.grav, p.ang, p.spin});
        s[2].Set(i, 0, {p.size, p.sd, p.spawned, p.lifeS});
        s[3].Set(i, 0, {p.z, p.vz, p.tilt, p.tspd});
        return *this;
    }
};

// An atlas whose tile i is filled by fill(i, tx, ty) for the tile's texel (tx, ty).
template <typename Fn>
inline Image MakeAtlas(Fn fill) {
    Image atlas(384, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 384; ++x) atlas.Set(x, y, fill((y / 32) * 12 + x / 32, x % 32, y % 32));
    return atlas;
}

inline Image PlainAtlas() {
    return MakeAtlas([](int i, int tx, int ty) -> Rgba {
        return {0.2f + 0.6f * tx / 31.f, 0.25f + 0.02f * (i % 7), 0.2f + 0.6f * ty / 31.f, 1.f};
    });
}

struct Frame {
    const State* state = nullptr;
    Image picture = Image(kW, kH);
    Image atlas = PlainAtlas();
    debris::MaterialRow row = debris::kMaterialTable[0];
    float ptime = 1.f;
    float lastDt = 1.f / 60.f;
    float aspect = kAspect;
    int width = kW;
    int height = kH;
    // −1 draws with the faithful pass and `row`; a material row draws with the binned
    // pass, whose programs have that row's constants built in (`row` should equal it).
    int binnedRow = -1;
    // A material row draws with the layered pass instead (and `row` should equal it).
    int layeredRow = -1;
};

// One compiled pass of each kind per test program, shared by every test in it.
template <typename PassType>
PassType& CompiledOnce(const char* what) {
    static PassType* pass = [what] {
        testsupport::MainContext();
        auto* p = new PassType;
        if (!p->Compile()) ADD_FAILURE() << what;
        return p;
    }();
    return *pass;
}
inline debris::RenderPass& Pass() { return CompiledOnce<debris::RenderPass>("debris render program"); }
inline debris::BinnedRenderPass& BinnedPass() {
    return CompiledOnce<debris::BinnedRenderPass>("binned debris render program");
}
// The layered pass builds each row's programs on the row's first frame.
inline debris::LayeredRenderPass& LayeredPass() {
    static debris::LayeredRenderPass* pass = [] {
        testsupport::MainContext();
        return new debris::LayeredRenderPass;
    }();
    return *pass;
}

// Renders one frame into a float target of the frame's size and reads it back.
inline Field Render(const Frame& frame) {
    ffglex::FFGLScreenQuad& quad = fieldtest::Quad();
    debris::RenderInputs in;
    in.picture = fieldtest::MakeTexture(frame.picture, GL_RGBA8);
    in.atlas = fieldtest::MakeTexture(frame.atlas, GL_RGBA8);
    for (int k = 0; k < 4; ++k) in.state[k] = fieldtest::MakeTexture(frame.state->s[k], GL_RGBA32F);
    in.aspect = frame.aspect;
    in.ptime = frame.ptime;
    in.lastDt = frame.lastDt;

    ffglex::FFGLFBO target;
    EXPECT_TRUE(target.Initialise(GLuint(frame.width), GLuint(frame.height), GL_RGBA32F));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, target.GetGLID());
    glViewport(0, 0, frame.width, frame.height);
    if (frame.layeredRow >= 0) {
        const GLint drawn[4] = {0, 0, frame.width, frame.height};
        EXPECT_TRUE(LayeredPass().Compile(frame.layeredRow)) << "layered pass, row " << frame.layeredRow;
        EXPECT_TRUE(LayeredPass().Run(quad, in, frame.layeredRow, drawn)) << "layered pass, row " << frame.layeredRow;
    } else if (frame.binnedRow < 0) {
        Pass().Run(quad, in, frame.row);
    } else {
        const GLint drawn[4] = {0, 0, frame.width, frame.height};
        EXPECT_TRUE(BinnedPass().Run(quad, in, frame.binnedRow, drawn)) << "binned pass, row " << frame.binnedRow;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    Field out = fieldtest::Read(target.GetTextureID());

    target.Release();
    fieldtest::DeleteTexture(in.picture);
    fieldtest::DeleteTexture(in.atlas);
    for (GLuint& t : in.state) fieldtest::DeleteTexture(t);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return out;
}

// The CPU twin of the render shader's hash h21.
inline float H21(float a, float b) {
    float px = a * 123.34f, py = b * 456.21f;
    px -= std::floor(px);
    py -= std::floor(py);
    const float d = px * (px + 45.32f) + py * (py + 45.32f);
    px += d;
    py += d;
    const float v = px * py;
    return v - std::floor(v);
}

}  // namespace rendertest
