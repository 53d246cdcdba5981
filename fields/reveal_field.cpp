/*
 * Turns two successive input frames into a motion history kept in a pair of targets. Each drawn
 * Run reads the current member as history, writes the other and flips, either in one draw or
 * through moved_, which carries the per-pixel tests to the counting draw. Programs may take
 * several frames to build, and until then Run holds a blank field. Allocate must succeed before
 * Run does anything.
 */
#include "fields/reveal_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/frame_rate.h"
#include "fields/pass_support.h"
#include "fields/reveal_field_fs.h"

namespace fields {

bool RevealField::Compile() {
    if (IsCompiled()) return true;
    if (onePass_) return StartPassProgram(program_, RevealOnePassFS().c_str(), compileFailed_) == ffglex::BuildState::kReady;
    // Both are started before either is waited for, so that they build side by side.
    const ffglex::BuildState moved = StartPassProgram(movedProgram_, RevealMovedFS().c_str(), compileFailed_);
    const ffglex::BuildState count = StartPassProgram(countProgram_, RevealCountFS().c_str(), compileFailed_);
    return moved == ffglex::BuildState::kReady && count == ffglex::BuildState::kReady;
}

bool RevealField::IsStarted() const {
    return onePass_ ? program_.GetGLID() != 0 : movedProgram_.GetGLID() != 0 && countProgram_.GetGLID() != 0;
}

bool RevealField::IsCompiled() const {
    return onePass_ ? program_.IsReady() : movedProgram_.IsReady() && countProgram_.IsReady();
}

bool RevealField::Allocate(int width, int height) {
    warm_.Restart();
    moved_.Release();
    if (!targets_.Allocate(width, height, GL_RGBA8)) return false;
    // The one-pass form needs no moved_. When making it fails, the pair goes too, so HasTargets()
    // stays false.
    if (!onePass_ && !moved_.Initialise(GLuint(width), GLuint(height), GL_R8)) {
        targets_.Release();
        return false;
    }
    // The pass reads the current member before it has written it.
    ClearTarget(targets_.Current());
    ClearTarget(targets_.Other());
    return true;
}

bool RevealField::HoldWarmUp() {
    // After the warm-up the last cleared member stays current, so further waiting frames neither
    // clear nor flip.
    if (!warm_.Done()) {
        ClearTarget(targets_.Other(), 0.f, 0.f, 0.f, 1.f);  // what the trail writes while warming up
        targets_.Flip();
        warm_.Advance();
    }
    return true;
}

bool RevealField::Run(const ffglex::FFGLScreenQuad& quad, GLuint curTex, GLuint prevTex, int w, int h,
                      float motionSens, float motionDecay, float frameDt, bool stabWarmDone) {
    if (!HasTargets() || w <= 0 || h <= 0) return false;
    // Only a build under way holds the field and answers true; waiting would not help a failed or
    // unstarted program.
    if (!IsCompiled()) return compileFailed_ || !IsStarted() ? false : HoldWarmUp();
    // Higher sensitivity lowers the threshold: 0 gives 0.14, 0.5 gives 0.085 and 1 gives 0.03.
    const float thr = 0.14f - 0.11f * motionSens;
    const float decay = MotionDecayFactor(motionDecay, frameDt);
    // Taken before Advance() below, so it reflects the runs completed before this one.
    const float warm = warm_.Done() && stabWarmDone ? 1.0f : 0.0f;
    const ffglex::FFGLFBO& target = targets_.Other();
    {
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, w, h);
        if (onePass_) {
            ffglex::ScopedFBOBinding binding(target.GetGLID());
            ffglex::ScopedShaderBinding program(program_.GetGLID());
            program_.Set("curTex", 0);
            program_.Set("prevTex", 1);
            program_.Set("histTex", 2);
            program_.Set("texel", 1.0f / float(w), 1.0f / float(h));
            program_.Set("thr", thr);
            program_.Set("decay", decay);
            program_.Set("warm", warm);
            ScopedPassTextures textures{curTex, prevTex, targets_.Current().GetTextureID()};
            quad.Draw();
        } else {
            {
                // The block ends this binding before the next draw samples moved_, since a texture
                // must not be read while it is being rendered to.
                ffglex::ScopedFBOBinding binding(moved_.GetGLID());
                ffglex::ScopedShaderBinding program(movedProgram_.GetGLID());
                movedProgram_.Set("curTex", 0);
                movedProgram_.Set("prevTex", 1);
                movedProgram_.Set("thr", thr);
                ScopedPassTextures textures{curTex, prevTex};
                quad.Draw();
            }
            ffglex::ScopedFBOBinding binding(target.GetGLID());
            ffglex::ScopedShaderBinding program(countProgram_.GetGLID());
            countProgram_.Set("movedTex", 0);
            countProgram_.Set("histTex", 1);
            countProgram_.Set("decay", decay);
            countProgram_.Set("warm", warm);
            ScopedPassTextures textures{moved_.GetTextureID(), targets_.Current().GetTextureID()};
            quad.Draw();
        }
    }
    // Flipping after the draw makes the new member the one Texture() returns and the next Run
    // reads as history.
    targets_.Flip();
    warm_.Advance();
    return true;
}

void RevealField::ReleaseTargets() {
    targets_.Release();
    moved_.Release();
}

void RevealField::Release() {
    ReleaseTargets();
    program_.FreeGLResources();
    movedProgram_.FreeGLResources();
    countProgram_.FreeGLResources();
    // onePass_ keeps its value, so a later Compile builds the same form.
    compileFailed_ = false;
}

}  // namespace fields
