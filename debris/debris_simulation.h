// The debris simulation pass: advances all 96 pieces by one frame step.
//
// Four draws into the 96 × 1 state targets, stage 0 … 3, each writing the member of state
// pair `stage` that is not current. Every draw reads only the current members, so all
// four see the same old state; the caller flips the pairs afterwards.
#pragma once

#include "debris/debris_state.h"
#include "debris/material_table.h"
#include "ffgl/shader.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace debris {

struct SimulationInputs {
    GLuint picture = 0;      // `fxTex`: the main-pass picture, premultiplied
    GLuint maskField = 0;    // `fieldTex`: r coverage, g small blur, b wide blur
    GLuint physField = 0;    // `physTex`: rg body velocity in uv per second
    GLuint motionField = 0;  // `motionTex`: r motion history; any texture when !useMotion
    bool useMotion = false;
    float dt = 1.f / 60.f;   // seconds
    float amount = 0.35f;    // the "Debris" value
    float inertia = 1.f;     // the "Inertia" value
    float seed = 1.f;        // per-frame random seed
    float aspect = 1.7778f;  // width / height of the frame
    float collide = 1.f;     // the "Collide" value; scales the row's mCollide
    float ground = 1.f;      // the "Ground" value, sent as mFloor
};

class Simulation {
public:
    // Compiles the simulation program with the given fragment text (the real one unless
    // a test asks otherwise). False on failure (the object is then empty).
    bool Compile(const char* fragmentText);
    bool IsReady() const { return program_.IsReady(); }
    // Starts the program without waiting for it (or reports on the one started).
    ffglex::BuildState Start(const char* fragmentText);

    // The four stage draws. Restores the viewport and framebuffer bindings, leaves no
    // program bound and every unit it used unbound with unit 0 active.
    void Run(const ffglex::FFGLScreenQuad& quad, const StateTargets& state, const SimulationInputs& inputs,
             const MaterialRow& row);

    void Release() { program_.FreeGLResources(); }

private:
    ffglex::FFGLShader program_;
};

}  // namespace debris
