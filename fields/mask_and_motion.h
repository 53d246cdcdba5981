// The mask pass and the motion pass as one draw with two outputs (kMaskAndMotionFS): the
// host picture, at full size, is read once per frame instead of twice. The mask's raw
// target is output 0 and the motion field's other member output 1; the mask's blurs and
// smoothing follow as before (MaskField::RunFromRaw). The same bits as the two passes.
//
// Frame pipeline use (stage "fields", when the effect has the motion field): Attach(mask,
// motion) after both are allocated; each frame Run(...) and, when it answers false, the
// two passes as before. Release() at GL teardown; ReleaseFramebuffers() whenever either
// field's targets are made again.
#pragma once

#include "ffgl/shader.h"
#include "fields/field_frame.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"

namespace fields {

class MaskAndMotion {
public:
    // Starts building the program (alongside the frames).
    void Compile();

    // Makes one framebuffer per motion member with the mask's raw target at attachment 0
    // and that member at 1. Only a shortcut: on any failure nothing is kept and Run
    // answers false, so the frame keeps the two passes.
    bool Attach(const MaskField& mask, const MotionField& motion);
    bool IsAttached() const { return framebuffers_[0] != 0; }

    // The mask pass, the motion pass and the rest of the mask field's run in one call;
    // `shortcuts` as in MaskField::Run. False, with nothing drawn, until the program is
    // built, or without framebuffers or targets: then the caller runs the two passes.
    bool Run(const FieldFrame& frame, MaskField& mask, MotionField& motion, int maskMode, float lumaKey, float amin,
             bool shortcuts, float motionSens, float motionDecay, float frameDt);

    void ReleaseFramebuffers();
    void Release();

private:
    ffglex::FFGLShader program_;
    bool failed_ = false;
    GLuint framebuffers_[2] = {0, 0};  // index: the motion member written
};

}  // namespace fields
