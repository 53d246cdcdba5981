// The subject mask at field resolution (`maskField`): r mask, g small blur, b large blur,
// a luma, all smoothed over time.
//
// Frame pipeline use (stage "fields"):
//   Compile() once at framework initialisation (maskProgram, blurProgram,
//   maskSmoothProgram); Allocate(480, fieldHeight) whenever the field size changes;
//   Run(frame, maskMode, lumaKey, amin) each frame, amin from MaskSmoothAmin();
//   then bind Texture() wherever the mask field is read. Release() at GL teardown.
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/shader.h"
#include "fields/field_frame.h"
#include "fields/ping_pong_targets.h"
#include "fields/warm_up.h"

namespace fields {

class MaskField {
public:
    // Compiles the three programs; false when any fails.
    bool Compile();
    bool IsCompiled() const;

    // Releases and makes maskRaw, maskBlur and both maskField targets (RGBA16F, w × h,
    // contents undefined) and restarts the warm-up, so the first two runs output the
    // unsmoothed field. On any failure everything is released and the answer is false.
    bool Allocate(int width, int height);
    bool HasTargets() const;

    // Mask pass, horizontal and vertical blur, smoothing into the other maskField target;
    // then the index flips and the warm-up advances. maskMode: 0 alpha, 1 luma key,
    // 2 whole frame. amin: weight of the new value in the smoothing (1 = none). Draws at
    // frame.width × frame.height, which must be the allocated size. Does nothing and
    // answers false without targets or programs.
    // With `shortcuts` at maskMode 2, once the whole-frame program is built, both blur
    // passes take one read per texel instead of 25: the same bits (see kWholeFrameBlurFS).
    bool Run(const FieldFrame& frame, int maskMode, float lumaKey, float amin, bool shortcuts = false);
    // The rest of Run after another draw wrote RawTarget() as the mask pass would (the
    // mask-and-motion draw): the blurs, the smoothing, the flip and the warm-up.
    bool RunFromRaw(const FieldFrame& frame, int maskMode, float amin, bool shortcuts);

    // Whether the whole-frame program is built; the first calls start building it
    // alongside the frames.
    bool WholeFrameReady();
    // Whether the last run blurred with the whole-frame program.
    bool WholeFrameBlurLastRun() const { return wholeFrameBlur_; }
    // The raw mask target the mask pass writes and the blurs read.
    const ffglex::FFGLFBO& RawTarget() const { return maskRaw_; }

    // The current maskField texture (the one written by the last Run).
    GLuint Texture() const { return field_.Current().GetTextureID(); }
    int Warm() const { return warm_.Count(); }

    void ReleaseTargets();
    // Programs and targets.
    void Release();

private:
    ffglex::FFGLShader maskProgram_;
    ffglex::FFGLShader blurProgram_;
    ffglex::FFGLShader smoothProgram_;
    ffglex::FFGLShader wholeFrameProgram_;  // built alongside the frames
    bool wholeFrameFailed_ = false;
    bool wholeFrameBlur_ = false;
    ffglex::FFGLFBO maskRaw_;
    ffglex::FFGLFBO maskBlur_;
    PingPongTargets field_;
    WarmUpCounter warm_;
};

}  // namespace fields
