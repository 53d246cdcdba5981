#include "fields/reveal_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/frame_rate.h"
#include "fields/pass_support.h"
#include "fields/reveal_field_fs.h"

namespace fields {

bool RevealField::Compile() {
    if (program_.IsReady()) return true;
    return StartPassProgram(program_, kRevealFS, compileFailed_) == ffglex::BuildState::kReady;
}

bool RevealField::Allocate(int width, int height) {
    warm_.Restart();
    if (!targets_.Allocate(width, height, GL_RGBA8)) return false;
    // The pass reads the current member before it has written it.
    ClearTarget(targets_.Current());
    ClearTarget(targets_.Other());
    return true;
}

bool RevealField::Run(const ffglex::FFGLScreenQuad& quad, GLuint curTex, GLuint prevTex, int w, int h,
                      float motionSens, float motionDecay, float frameDt, bool stabWarmDone) {
    if (!IsCompiled() || !HasTargets() || w <= 0 || h <= 0) return false;
    const ffglex::FFGLFBO& target = targets_.Other();
    {
        ffglex::ScopedViewport savedViewport;
        glViewport(0, 0, w, h);
        ffglex::ScopedFBOBinding binding(target.GetGLID());
        ffglex::ScopedShaderBinding program(program_.GetGLID());
        program_.Set("curTex", 0);
        program_.Set("prevTex", 1);
        program_.Set("histTex", 2);
        program_.Set("texel", 1.0f / float(w), 1.0f / float(h));
        program_.Set("thr", 0.14f - 0.11f * motionSens);
        program_.Set("decay", MotionDecayFactor(motionDecay, frameDt));
        program_.Set("warm", warm_.Done() && stabWarmDone ? 1.0f : 0.0f);
        ScopedPassTextures textures{curTex, prevTex, targets_.Current().GetTextureID()};
        quad.Draw();
    }
    targets_.Flip();
    warm_.Advance();
    return true;
}

void RevealField::Release() {
    targets_.Release();
    program_.FreeGLResources();
    compileFailed_ = false;
}

}  // namespace fields
