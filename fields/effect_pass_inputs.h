// What the pre and state passes share with the main pass: the frame's input picture, the
// analysis fields, the beat clock and the host's own uniforms. Both passes draw a variant
// of the effect shader, so they read the fields on the same texture units as the main
// pass.
#pragma once

#include "ffgl/shader.h"
#include "platform/gl_api.h"

#include <functional>

namespace ffglex {
class FFGLScreenQuad;
}

namespace fields {

// Texture units of the effect programs (main, pre and state variants alike).
enum EffectUnit : GLuint {
    kEffectUnitInput = 0,
    kEffectUnitMaskField = 1,
    kEffectUnitMotionField = 3,
    kEffectUnitPreTex = 4,
    kEffectUnitPhysField = 5,
    kEffectUnitStateTex = 8,
    kEffectUnitEchoTex0 = 9,  // 9 to 12, newest first
};

struct EffectPassInputs {
    // The frame's input picture and its visible extent (visible / allocated size).
    GLuint inputTexture = 0;
    float maxUV[2] = {1.f, 1.f};
    // Current field textures; motionField is 0 when the motion field does not run.
    GLuint maskField = 0;
    GLuint motionField = 0;
    GLuint physField = 0;
    float fieldTexel[2] = {1.f, 1.f};
    // Bars elapsed, fractional: the count of the previous main pass plus this phase.
    float beatClock = 0.f;
    // Sends the host's standard uniforms and one uniform per parameter to the bound
    // program, as for the effect program.
    std::function<void(ffglex::FFGLShader&)> sendHostUniforms;
    const ffglex::FFGLScreenQuad* quad = nullptr;
};

class ScopedUnitTextures;

// With `program` bound: sends the host uniforms, then binds the input picture and the
// fields on their units (the motion field only when it runs) and sets their samplers,
// maxUV, fieldTexel and beatClock.
void BindEffectPassInputs(ffglex::FFGLShader& program, const EffectPassInputs& inputs, ScopedUnitTextures& units);

}  // namespace fields
