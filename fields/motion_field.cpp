/*
 * Measures how much the luma changed since the last run and keeps a fading trail of it. Each run
 * reads the current member of targets_ and draws into the other; the flip then makes that result
 * the reference for the next run, so runs must follow frame order.
 */
#include "fields/motion_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/frame_rate.h"
#include "fields/motion_field_fs.h"
#include "fields/pass_support.h"

namespace fields {

bool MotionField::Compile() {
    return CompilePassProgram(program_, kMotionFS,
                              {"inputTexture", "prevTex", "maxUV", "fieldTexel", "sens", "decay", "warm"});
}

bool MotionField::Allocate(int width, int height) {
    warm_.Restart();
    if (!targets_.Allocate(width, height, GL_RGBA16F)) return false;
    ClearTarget(targets_.Current());
    ClearTarget(targets_.Other());
    return true;
}

bool MotionField::Run(const FieldFrame& frame, float motionSens, float motionDecay, float frameDt) {
    if (!HasTargets() || !IsCompiled() || !frame.quad) return false;
    {
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, frame.width, frame.height);
        ffglex::ScopedFBOBinding binding(targets_.Other().GetGLID());
        ffglex::ScopedShaderBinding program(program_.GetGLID());
        program_.Set("inputTexture", 0);
        program_.Set("prevTex", 1);
        program_.Set("maxUV", frame.maxUV[0], frame.maxUV[1]);
        program_.Set("fieldTexel", 1.0f / float(frame.width), 1.0f / float(frame.height));
        program_.Set("sens", motionSens);
        // The fade depends on elapsed time, not on the number of frames: a motionDecay of 0.9 at
        // frameDt 1/30 gives 0.9^2 = 0.81.
        program_.Set("decay", MotionDecayFactor(motionDecay, frameDt));
        program_.Set("warm", warm_.Uniform());
        // List order decides the unit, so it must match inputTexture = 0 and prevTex = 1 above.
        ScopedPassTextures textures{frame.inputTexture, targets_.Current().GetTextureID()};
        frame.quad->Draw();
    }
    targets_.Flip();
    warm_.Advance();
    return true;
}

void MotionField::Release() {
    targets_.Release();
    program_.FreeGLResources();
}

}  // namespace fields
