// The reveal field: motion of the stabilised input at its own resolution, with a trail
// (`revealField`, RGBA8, r history, g raw motion), read by the main pass at texture-space
// positions.
//
// Frame pipeline use (stage "stab", after the edge stabilisation):
//   Compile() on first use (and each frame until IsCompiled()); it remembers a failure and
//   does not retry until Release(). When the stabilised input is reallocated:
//   ReleaseTargets(). When reveal is on, the program has not failed and !HasTargets():
//   Allocate(w, h) at the stabilised-input size. RestartWarmUp() when reveal switches on.
//   Then, when HasTargets() (the program built, or still building):
//   Run(quad, stab.Texture(), stab.PreviousTexture(), w, h, sens, decay, frameDt,
//       stab.Warm() < 1)
//   and bind Texture() as the reveal field. Release() at GL teardown.
#pragma once

#include "ffgl/shader.h"
#include "fields/ping_pong_targets.h"
#include "fields/warm_up.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace fields {

class RevealField {
public:
    // Two passes (each pixel's own test once, then the neighbourhood count: 16 reads per
    // pixel) or the one-pass reference (23 reads), which draws the same bytes. Two passes
    // unless set otherwise before the first Compile.
    void UseOnePass(bool on) { onePass_ = on; }

    // Starts the reveal program unless it exists or has failed before (with the driver's
    // parallel compilation it builds while frames go on without reveal). True when the
    // program is built.
    bool Compile();
    bool IsCompiled() const;
    bool CompileFailed() const { return compileFailed_; }
    // Started: built, or still being built.
    bool IsStarted() const;

    // Releases and makes both targets (RGBA8, w × h, cleared to 0) and, for two passes, the
    // R8 target of the per-pixel tests, and restarts the warm-up; on failure all are
    // released and the answer is false.
    bool Allocate(int width, int height);
    bool HasTargets() const { return targets_.HasTargets() && (onePass_ || moved_.GetGLID() != 0); }
    void RestartWarmUp() { warm_.Restart(); }
    int Warm() const { return warm_.Count(); }

    // Compares curTex (this frame's stabilised input, unit 0) with prevTex (the previous
    // one, unit 1), spreads and fades the current member's trail (unit 2) and writes the
    // other member with viewport and texel from w × h (the allocated size); flips and
    // advances the warm-up. motionSens and
    // motionDecay are the Motion_Sens and Motion_Decay values; raw motion stays 0 while
    // this pass or the edge stabilisation (stabWarmDone false) is warming up. Does nothing
    // and answers false without targets, or when the program failed or was never started.
    //
    // While the program is still being built (the driver's parallel compilation) the field
    // holds what the pass writes in its warm-up, where nothing has moved yet: the warm-up
    // runs go by as they would with the program, and once they are over the field stays
    // empty until the program is built. A program built within the warm-up so gives the
    // field, and the picture, of one compiled at once; the main pass meanwhile shows the
    // reveal's warm-up picture, never the full effect. Answers true then.
    bool Run(const ffglex::FFGLScreenQuad& quad, GLuint curTex, GLuint prevTex, int w, int h,
             float motionSens, float motionDecay, float frameDt, bool stabWarmDone);

    GLuint Texture() const { return targets_.Current().GetTextureID(); }

    void ReleaseTargets();
    // Program and targets; also forgets a compile failure.
    void Release();

private:
    bool HoldWarmUp();

    bool onePass_ = false;
    ffglex::FFGLShader program_;       // one pass
    ffglex::FFGLShader movedProgram_;  // two passes: the per-pixel tests
    ffglex::FFGLShader countProgram_;  // two passes: the count and the trail
    bool compileFailed_ = false;
    PingPongTargets targets_;
    ffglex::FFGLFBO moved_;
    WarmUpCounter warm_;
};

}  // namespace fields
