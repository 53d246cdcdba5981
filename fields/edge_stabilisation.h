// Edge stabilisation: the input picture with its alpha eased over time (`stabilisedInput`,
// RGBA8, laid out like the host's input texture).
//
// Frame pipeline use (stage "stab"):
//   Compile() once (stabProgram). When the wanted size (w, h) differs from Width() ×
//   Height() or !HasTargets(): Allocate(w, h) (which restarts the warm-up and records
//   the size even when it fails). RestartWarmUp() when the pass starts after a frame
//   without it. Run(quad, hostInput, EdgeStabilisationAmin(...)); afterwards Texture() is
//   the frame's input picture and PreviousTexture() the previous frame's stabilised input
//   (what the reveal pass compares against). Release() at GL teardown.
#pragma once

#include "ffgl/shader.h"
#include "fields/ping_pong_targets.h"
#include "fields/warm_up.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace fields {

class EdgeStabilisation {
public:
    bool Compile();
    bool IsCompiled() const { return program_.IsReady(); }

    // Releases and makes both targets (RGBA8, w × h, cleared to transparent black; the
    // second only when the first was made), restarts the warm-up and records (w, h) as the stored size, also on failure,
    // so that a failing size is not retried every frame unless the caller asks. False when
    // either target could not be made.
    bool Allocate(int width, int height);
    bool HasTargets() const { return targets_.HasTargets(); }
    // The stored size of the last Allocate (0 × 0 after release).
    int Width() const { return width_; }
    int Height() const { return height_; }

    void RestartWarmUp() { warm_.Restart(); }
    int Warm() const { return warm_.Count(); }

    // Reads the host's input texture (unit 0) and the current member (unit 1), writes the
    // other member at its full size, flips and advances the warm-up. amin: weight of the
    // new alpha. Does nothing and answers false without targets or program.
    bool Run(const ffglex::FFGLScreenQuad& quad, GLuint hostInputTexture, float amin);

    // Newest member, and the other one (the frame before).
    GLuint Texture() const { return targets_.Current().GetTextureID(); }
    GLuint PreviousTexture() const { return targets_.Other().GetTextureID(); }

    // Targets only; the stored size becomes 0 × 0.
    void ReleaseTargets();
    void Release();

private:
    ffglex::FFGLShader program_;
    PingPongTargets targets_;
    WarmUpCounter warm_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace fields
