/*
 * Draws the raw mask and the next motion field in one pass with two colour outputs, then lets the
 * mask field finish from its raw target. Attach builds one framebuffer for each motion member,
 * both sharing the raw mask texture, and Run picks the one whose motion member is not being read.
 * The framebuffers refer to the fields' textures, so Attach has to run again whenever either field
 * remakes its targets.
 */
#include "fields/mask_and_motion.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_offscreen_state.h"
#include "ffgl/screen_quad.h"
#include "fields/frame_rate.h"
#include "fields/mask_and_motion_fs.h"
#include "fields/pass_support.h"

namespace fields {

void MaskAndMotion::Compile() { StartPassProgram(program_, kMaskAndMotionFS, failed_); }

bool MaskAndMotion::Attach(const MaskField& mask, const MotionField& motion) {
    ReleaseFramebuffers();
    if (!mask.HasTargets() || !motion.HasTargets()) return false;
    bool ok = true;
    glGenFramebuffers(2, framebuffers_);
    for (int i = 0; i < 2; ++i) {
        ffglex::ScopedFBOBinding binding(framebuffers_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mask.RawTarget().GetTextureID(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D,
                               motion.Targets().Member(i).GetTextureID(), 0);
        // Draw buffers are stored in the framebuffer, so setting them once here is enough; by
        // default only the first attachment would be written.
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, buffers);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) ReleaseFramebuffers();
    return ok;
}

bool MaskAndMotion::Run(const FieldFrame& frame, MaskField& mask, MotionField& motion, int maskMode, float lumaKey,
                        float amin, bool shortcuts, float motionSens, float motionDecay, float frameDt) {
    if (!IsAttached() || !frame.quad || !mask.HasTargets() || !mask.IsCompiled() || !motion.HasTargets()) return false;
    // Asked on every call, since the program may still be building; until it is ready nothing is
    // drawn and the answer is false.
    if (StartPassProgram(program_, kMaskAndMotionFS, failed_) != ffglex::BuildState::kReady) return false;
    {
        // Two draw buffers: the mask and the motion field.
        ffglex::ScopedOffscreenState offscreenState(2);
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, frame.width, frame.height);
        // With Index() 0 the shader reads member 0 and writes member 1 through framebuffer 1; the
        // next frame swaps them.
        ffglex::ScopedFBOBinding target(framebuffers_[1 - motion.Targets().Index()]);
        ffglex::ScopedShaderBinding binding(program_.GetGLID());
        program_.Set("inputTexture", 0);
        program_.Set("prevTex", 1);
        program_.Set("maxUV", frame.maxUV[0], frame.maxUV[1]);
        program_.Set("fieldTexel", 1.0f / float(frame.width), 1.0f / float(frame.height));
        program_.Set("maskMode", float(maskMode));
        program_.Set("lumaKey", lumaKey);
        program_.Set("sens", motionSens);
        // A decay of 0.9 at 30 frames per second becomes 0.9 squared, 0.81, for each frame.
        program_.Set("decay", MotionDecayFactor(motionDecay, frameDt));
        program_.Set("warm", motion.WarmUniform());
        ScopedPassTextures textures{frame.inputTexture, motion.Targets().Current().GetTextureID()};
        frame.quad->Draw();
    }
    motion.FinishOutsideRun();
    // The motion field is already drawn by now, so a false from here concerns only the mask's
    // remaining work.
    return mask.RunFromRaw(frame, maskMode, amin, shortcuts);
}

void MaskAndMotion::ReleaseFramebuffers() {
    if (framebuffers_[0] || framebuffers_[1]) glDeleteFramebuffers(2, framebuffers_);
    framebuffers_[0] = framebuffers_[1] = 0;
}

void MaskAndMotion::Release() {
    ReleaseFramebuffers();
    program_.FreeGLResources();
    failed_ = false;
}

}  // namespace fields
