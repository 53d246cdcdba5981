// The debris state and atlas targets: five ping-pong pairs with one shared index.
//
// Each of the 96 pieces owns texel (i, 0) of four 96 × 1 RGBA32F state textures:
//   state 0: pos.xy, vel.xy            state 1: life, grav, ang, spin
//   state 2: size, sd, spawned, lifeS  state 3: z, vz, tilt, tspd
// and tile (i mod 12, i div 12) of the 384 × 256 RGBA8 atlas (12 × 8 tiles of 32 × 32).
// All-zero state means "dead"; the atlas starts transparent.
//
// One index (`debrisCur`) names the current member of every pair: each frame the passes
// read the current members, write the others, and then Flip() makes those current.
#pragma once

#include "ffgl/fbo.h"

namespace debris {

constexpr int kPieceCount = 96;
constexpr int kAtlasWidth = 384;
constexpr int kAtlasHeight = 256;
constexpr int kAtlasColumns = 12;
constexpr int kAtlasRows = 8;
constexpr int kStateTextures = 4;

class StateTargets {
public:
    // Makes both members of the four state pairs and of the atlas pair and clears them to
    // (0, 0, 0, 0), leaving the viewport and framebuffer bindings as they were. When any
    // of the ten cannot be made, everything made is released again and the answer is
    // false, so the targets are either all there or all missing.
    bool Create();
    bool Exist() const;
    void Release();

    // Index (0 or 1) of the current member of every pair.
    int Current() const { return cur_; }
    void Flip() { cur_ = 1 - cur_; }

    // State texture k (0 … 3) of the current member, and the framebuffer of the member
    // written this frame.
    GLuint StateTexture(int k) const { return state_[k][cur_].GetTextureID(); }
    GLuint StateTextureOther(int k) const { return state_[k][1 - cur_].GetTextureID(); }
    GLuint StateFramebufferOther(int k) const { return state_[k][1 - cur_].GetGLID(); }
    GLuint AtlasTexture() const { return atlas_[cur_].GetTextureID(); }
    GLuint AtlasFramebufferOther() const { return atlas_[1 - cur_].GetGLID(); }

    // For tests: the next Create() fails when it comes to making target `index`
    // (0 … 9: state pairs first, then the atlas pair), as an allocation failure would.
    void FailCreationAtForTesting(int index) { failAt_ = index; }

private:
    ffglex::FFGLFBO state_[kStateTextures][2];
    ffglex::FFGLFBO atlas_[2];
    int cur_ = 0;
    int failAt_ = -1;
};

}  // namespace debris
