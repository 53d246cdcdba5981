// The motion field at field resolution (`motionField`, RGBA16F): r trail, g raw motion of
// this frame, b luma (the next frame's reference), a 1.
//
// Frame pipeline use (stage "fields", after the mask field, before frameDt is updated):
//   Compile() once (motionProgram); Allocate(480, fieldHeight) with the other field
//   targets; Run(frame, Motion_Sens, Motion_Decay, frameDt of the previous frame) each
//   frame; bind Texture() as the motion field. Release() at GL teardown.
#pragma once

#include "ffgl/shader.h"
#include "fields/field_frame.h"
#include "fields/ping_pong_targets.h"
#include "fields/warm_up.h"

namespace fields {

class MotionField {
public:
    bool Compile();
    bool IsCompiled() const { return program_.IsReady(); }

    // Releases and makes both targets (RGBA16F, w × h), clears them to 0 and restarts the
    // warm-up (raw motion is 0 for two runs: the cleared luma reference would otherwise
    // look like a change everywhere). On failure both are released and the answer is false.
    bool Allocate(int width, int height);
    bool HasTargets() const { return targets_.HasTargets(); }
    int Warm() const { return warm_.Count(); }

    // Reads frame.inputTexture (unit 0) and the current member (unit 1), writes the other
    // member at frame.width × frame.height; flips and advances the warm-up. The trail
    // fades by clamp(motionDecay, 0, 0.999)^(60 · frameDt) per run. Does nothing and
    // answers false without targets or program.
    bool Run(const FieldFrame& frame, float motionSens, float motionDecay, float frameDt);

    GLuint Texture() const { return targets_.Current().GetTextureID(); }

    // For a draw that writes the motion field itself (the mask-and-motion draw): the
    // pair, which member it writes (the other one), the uniforms of this run, and the
    // flip and warm-up advance that end the run.
    const PingPongTargets& Targets() const { return targets_; }
    float WarmUniform() const { return warm_.Uniform(); }
    void FinishOutsideRun() {
        targets_.Flip();
        warm_.Advance();
    }

    void ReleaseTargets() { targets_.Release(); }
    void Release();

private:
    ffglex::FFGLShader program_;
    PingPongTargets targets_;
    WarmUpCounter warm_;
};

}  // namespace fields
