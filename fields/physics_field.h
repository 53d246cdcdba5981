// The physics field (`physField`, RGBA16F): rg body velocity in uv per second, ba the
// displacement of a damped spring per texel in uv (within ±0.08), plus the spring's own
// state (`physV`: rg spring velocity, b soft mask, a luma of the frame that wrote it) and
// the optional inertia low-pass.
//
// Frame pipeline use (stage "fields", after the mask field and the frameDt update):
//   Compile(genericInertia) once (physicsProgram, and inertiaFilterProgram when
//   genericInertia); Allocate(480, fieldHeight, genericInertia) with the other field
//   targets; Run(frame, mask.Texture(), frameDt, Inertia) each frame; when bigOutput,
//   Inertia > 0 and HasInertiaTarget(): RunInertiaFilter(frame, aspYX). Bind Texture()
//   as the physics field and InertiaTexture() as the inertia field. Release() at GL
//   teardown.
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/shader.h"
#include "fields/field_frame.h"
#include "fields/inertia_filter.h"
#include "fields/warm_up.h"

namespace fields {

class PhysicsField {
public:
    // Compiles the physics program and, with genericInertia, the inertia filter.
    bool Compile(bool genericInertia);
    bool IsCompiled() const { return program_.IsReady(); }

    // Releases and makes both physField and both physV targets (RGBA16F, w × h), cleared to
    // 0, and with genericInertia the inertia target; restarts the warm-up. On any failure
    // all of them are released and the answer is false.
    bool Allocate(int width, int height, bool genericInertia);
    bool HasTargets() const;
    int Warm() const { return warm_.Count(); }

    // Two draws with the same inputs (maskFieldTexture on unit 0, current physField on 1,
    // current physV on 2): stage 0 writes the other physV, stage 1 the other physField.
    // Then the shared index flips and the warm-up advances; the two warm-up runs write
    // zero velocity and displacement but record the mask for the next run. dt: this
    // frame's frameDt; inertia: the Inertia value (0 leaves the spring unexcited). Does
    // nothing and answers false without targets or program.
    // With `oneDraw` (and the two-output program and framebuffers at hand) both targets
    // are written by a single draw of the same shader with two outputs: the same values
    // for half the texture reads.
    // With `readDifferences` as well (and its programs and target at hand), a first small
    // draw writes the central differences of the tracked signal and its time difference
    // once per texel into an RGBA32F grid reaching kPhysicsDifferencesMargin texels beyond
    // every edge, and the one draw reads those filtered at its window points instead of
    // six filtered reads per point, over the whole field; the same draw copies the field's
    // body velocity and soft mask onto that grid, so that the ring of neighbours reads one
    // texture instead of two: the same sums up to float rounding (within 1e-4 of the field
    // values).
    bool Run(const FieldFrame& frame, GLuint maskFieldTexture, float dt, float inertia, bool oneDraw = false,
             bool readDifferences = false);
    // Whether the last Run read the differences target.
    bool ReadDifferencesLastRun() const { return readDifferencesLastRun_; }

    // For tests: makes this field's current physics and spring state (and warm-up) a copy of
    // `other`'s, both allocated at the same size, so that one step can be taken from the
    // same state by two passes. False when either has no targets.
    bool CopyStateForTesting(const PhysicsField& other);

    bool HasInertiaTarget() const { return inertia_.HasTarget() && inertia_.IsCompiled(); }
    // Low-pass of the newest displacement into the inertia target (field size). aspYX =
    // output height / max(1, output width).
    bool RunInertiaFilter(const FieldFrame& frame, float aspYX);

    GLuint Texture() const { return field_[index_].GetTextureID(); }
    GLuint SpringTexture() const { return spring_[index_].GetTextureID(); }
    GLuint InertiaTexture() const { return inertia_.Texture(); }

    // Copies the displacement (ba) of the newest physics field into a two-channel target of
    // the same size and format (RG16F, `inertiaDisp`): the same values for a filtered read
    // of half the bytes, for a main pass that takes nine displacement taps per pixel. The
    // program builds alongside the frames; false (nothing copied) until it is built, or
    // when it or the target cannot be made.
    bool CopyDisplacement(const FieldFrame& frame);
    GLuint DisplacementTexture() const { return displacement_.GetTextureID(); }

    void ReleaseTargets();
    void Release();

private:
    void RunTwoDraws(const FieldFrame& frame, int other);
    void RunOneDraw(const FieldFrame& frame, int other);
    void RunDifferences(const FieldFrame& frame);
    void RunOneDrawFromDifferences(const FieldFrame& frame, int other);
    bool MakeBothOutputFramebuffers();
    bool MakeDifferencesTargets(int width, int height);

    ffglex::FFGLShader program_;
    ffglex::FFGLShader displacementProgram_;
    bool displacementFailed_ = false;
    ffglex::FFGLFBO displacement_;  // RG16F, made on the first copy
    ffglex::FFGLShader bothOutputsProgram_;  // empty when it cannot be made
    ffglex::FFGLShader differencesProgram_;  // the differences pass (empty when it cannot be made)
    ffglex::FFGLShader fromDifferencesProgram_;  // two outputs, reading the differences
    ffglex::FFGLFBO differences_;            // RGBA32F, field size + 2 × kPhysicsDifferencesMargin
    ffglex::FFGLFBO ring_;                   // RGBA16F, the same grid: physField rg, maskField g
    GLuint differencesAndRing_ = 0;          // framebuffer: differences_ at 0, ring_ at 1
    bool readDifferencesLastRun_ = false;
    GLuint bothOutputs_[2] = {0, 0};         // framebuffers: field_[i] at 0, spring_[i] at 1
    ffglex::FFGLFBO field_[2];
    ffglex::FFGLFBO spring_[2];
    int index_ = 0;
    InertiaFilter inertia_;
    WarmUpCounter warm_;
};

}  // namespace fields
