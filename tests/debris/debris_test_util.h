// Helpers shared by the debris tests: a piece's state as the four state textures hold
// it, writing and reading those textures, and a CPU model of the simulation's update of
// a living piece.
#pragma once

#include "debris/debris_simulation.h"
#include "debris/debris_simulation_fs.h"
#include "debris/debris_state.h"
#include "debris/material_table.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace debristest {

// One piece: the 16 floats of its texel in state 0 … 3.
struct Piece {
    float px = 0, py = 0, vx = 0, vy = 0;            // state 0
    float life = 0, grav = 0, ang = 0, spin = 0;     // state 1
    float size = 0, sd = 0, spawned = 0, lifeS = 0;  // state 2
    float z = 0, vz = 0, tilt = 0, tspd = 0;         // state 3

    float* Data() { return &px; }
    const float* Data() const { return &px; }
};
static_assert(sizeof(Piece) == 16 * sizeof(float), "a piece is four texels of four floats");

using Pieces = std::vector<Piece>;  // 96 pieces

// Reads the current state textures into 96 pieces.
inline Pieces ReadPieces(const debris::StateTargets& state) {
    Pieces pieces(debris::kPieceCount);
    for (int k = 0; k < debris::kStateTextures; ++k) {
        const fieldtest::Field f = fieldtest::Read(state.StateTexture(k));
        for (int i = 0; i < debris::kPieceCount; ++i)
            for (int c = 0; c < 4; ++c) pieces[size_t(i)].Data()[k * 4 + c] = f.At(i, 0, c);
    }
    return pieces;
}

// Writes 96 pieces into the current state textures.
inline void WritePieces(const debris::StateTargets& state, const Pieces& pieces) {
    std::vector<float> texels(size_t(debris::kPieceCount) * 4);
    for (int k = 0; k < debris::kStateTextures; ++k) {
        for (int i = 0; i < debris::kPieceCount; ++i)
            for (int c = 0; c < 4; ++c) texels[size_t(i) * 4 + c] = pieces[size_t(i)].Data()[k * 4 + c];
        glBindTexture(GL_TEXTURE_2D, state.StateTexture(k));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, debris::kPieceCount, 1, GL_RGBA, GL_FLOAT, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// What the simulation reads around a living piece, as uniform or linear fields: the
// mask field is r = `coverage`, g = `smallBlur` and b = wide0 + wideSlope × x everywhere
// (so the body's surface normal is horizontal), the body moves at `bodyVel` uv/s.
struct Surroundings {
    float coverage = 0, smallBlur = 0, wide0 = 0, wideSlope = 0;
    float bodyVel[2] = {0, 0};
    float dt = 1.f / 60.f, aspect = 16.f / 9.f, collide = 1.f, ground = 1.f;
};

// The update of one living piece with mTurb 0, step for step as the shader does it.
inline void ModelLivePiece(Piece& p, const debris::MaterialRow& row, const Surroundings& s) {
    const float dt = s.dt, aspect = s.aspect;
    const float mCollide = row.mCollide * s.collide;
    const float lifeS = p.lifeS > 0.1f ? p.lifeS : 1.f;
    const float sizeMid = 0.5f * (row.mSizeMin + row.mSizeMax);
    const float tau = row.mTau * std::clamp(p.size / std::max(sizeMid, 1e-4f), 0.35f, 2.8f);
    const float k = std::exp(-dt / tau);
    const float gvy = -p.grav * tau;
    const float ovx = p.vx, ovy = p.vy;
    p.vx = ovx * k;
    p.vy = gvy + (ovy - gvy) * k;
    p.px += ovx * tau * (1 - k);
    p.py += gvy * dt + (ovy - gvy) * tau * (1 - k);

    const float age = (1 - p.life) * row.mLife;
    if (mCollide > 0 && age > 0.08f && std::fabs(p.z) < 0.28f && s.coverage > 0.5f && s.wideSlope != 0) {
        const float nx = s.wideSlope > 0 ? -1.f : 1.f;  // outward normal, ny = 0
        const float bpx = s.bodyVel[0] * 1.6f * aspect, bpy = s.bodyVel[1] * 1.6f;
        float rx = p.vx * aspect - bpx, ry = p.vy - bpy;
        const float vn = rx * nx;
        if (vn < 0) {
            const float tx = rx - vn * nx, ty = ry;
            const float r = row.mRest * mCollide, fr = row.mFric * mCollide;
            rx = -r * vn * nx + tx * (1 - fr);
            ry = ty * (1 - fr);
            p.spin += (tx * 0 - ty * nx) * 40 * fr;
            p.tspd += std::fabs(vn) * 6 * fr;
            p.vx = (bpx + rx) / aspect;
            p.vy = bpy + ry;
        }
        const float pen = std::max((s.smallBlur - 0.5f) * 0.03f, 0.f) + 0.004f;
        p.px += nx / aspect * pen * mCollide;
    }

    if (s.ground > 0.5f && mCollide > 0 && p.grav > 0.05f) {
        const float fy = 0.03f + p.size * 0.5f;
        if (p.py < fy) {
            p.py = fy;
            if (p.vy < 0) {
                p.vy = -p.vy * row.mRest;
                if (p.vy < 0.06f) p.vy = 0;
                p.vx *= 1 - row.mFric * 0.7f;
                p.spin *= 0.4f;
                p.tspd *= 0.3f;
            }
            p.vx *= std::exp(-dt * 6 * row.mFric);
            p.tilt += (std::floor(p.tilt / 3.14159f + 0.5f) * 3.14159f - p.tilt) * 0.25f;
        }
    }

    if (mCollide > 0) {
        if (p.px < 0 && p.vx < 0) {
            p.px = 0;
            p.vx = -p.vx * row.mRest;
        }
        if (p.px > 1 && p.vx > 0) {
            p.px = 1;
            p.vx = -p.vx * row.mRest;
        }
    }

    p.vz *= k;
    p.z = std::clamp(p.z + p.vz * dt, -1.1f, 3.f);
    p.ang += p.spin * dt;
    p.spin *= std::exp(-dt / 1.5f);
    p.tilt += p.tspd * dt;
    p.tspd *= std::exp(-dt / 2.f);
    p.life -= dt / (row.mLife * lifeS);
    if (p.px < -0.2f || p.px > 1.2f || p.py < -0.2f || p.py > 1.35f) p.life = 0;
    p.life = std::max(p.life, 0.f);
    p.spawned = 0;
    p.lifeS = lifeS;
}

// A compiled simulation program, a set of state targets and the field textures a test
// makes for it; everything is released after each test.
class SimulationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MainContext();
        ASSERT_TRUE(sim.Compile(debris::kDebrisSimulationFS));
        ASSERT_TRUE(state.Create());
    }
    void TearDown() override {
        sim.Release();
        state.Release();
        DeleteFields();
    }
    void DeleteFields() {
        for (GLuint* t : {&picture, &mask, &phys, &motion}) fieldtest::DeleteTexture(*t);
    }

    debris::Simulation sim;
    debris::StateTargets state;
    GLuint picture = 0, mask = 0, phys = 0, motion = 0;
    int frame = 0;
};

}  // namespace debristest
