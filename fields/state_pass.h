// The state pass: an effect's memory from frame to frame (trails, growth, distance
// fields) in a ping-pong pair (RGBA16F) that the effect's state variant updates
// `iterations` times per frame, each iteration reading what the previous one wrote.
//
// Frame pipeline use (stage "state", when the effect enabled it): Compile(vertex,
// fragment) once (stateProgram); each frame Prepare(size, now) with the size from
// CappedServiceSize, then, when it answers true, Run(iterations, ...); bind Texture() as
// stateTex with Dt() only when HasTargets(). Release() at GL teardown.
#pragma once

#include "fields/effect_pass_inputs.h"
#include "fields/ping_pong_targets.h"
#include "fields/service_target_sizes.h"

#include <string>

namespace fields {

class StatePass {
public:
    // Memory older than this (in host time) is forgotten.
    static constexpr double kRestartGap = 1.0;

    bool Compile(const std::string& vertexShader, const std::string& fragmentShader);
    bool IsCompiled() const { return program_.IsReady(); }

    // Size and timing of one frame. Makes sure both targets exist at `size`; works out
    // Dt() from the host time since the previous frame (1/60 on a restart, otherwise the
    // gap clamped to 1/240 … 1/15); on a restart (first frame, fresh targets, time going
    // backwards or a gap above 1 s) clears the memory to transparent black. True when the
    // targets exist and the iterations may run.
    bool Prepare(TargetSize size, double now);

    // The iterations of this frame, iteration n sent as stateIter = n; after each the pair
    // flips. preTexture (0 = none) is bound as preTex with preTexel from preSize;
    // resolution is the host viewport's size.
    bool Run(int iterations, const EffectPassInputs& inputs, GLuint preTexture, TargetSize preSize, int viewportWidth,
             int viewportHeight);

    bool HasTargets() const { return size_.width > 0; }
    TargetSize Size() const { return size_; }
    // The newest memory.
    GLuint Texture() const { return targets_.Current().GetTextureID(); }
    float Dt() const { return dt_; }
    double LastTime() const { return lastTime_; }
    // Restarts (clears) since construction; lets tests count them.
    long long RestartCount() const { return restarts_; }

    void Release();

private:
    ffglex::FFGLShader program_;
    PingPongTargets targets_;
    TargetSize size_;
    double lastTime_ = -1.0;
    float dt_ = 1.f / 60.f;
    long long restarts_ = 0;
};

}  // namespace fields
