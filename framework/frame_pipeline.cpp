// The per-frame pipeline of FXBase: stages "stab", "fields", "main", "blit" and "debris";
// the optional "hist", "pre" and "state" stages are in service_stages.cpp and the debris
// step in debris_stage.cpp.
//
// The frame reads the host's input, builds the analysis fields at 480 texels wide, draws
// the effect program at the render scale and brings the picture into the host's
// framebuffer. Every offscreen pass restores the framebuffer bindings; the frame ends
// with the host's viewport, no program bound, texture unit 0 active and every unit it
// used unbound. Offscreen passes run with blending, scissor and the other per-fragment
// state off and all channels written; the host's values are given back before anything is
// drawn into its framebuffer, which is drawn with the host's state. The host's values are
// read once per frame (ffgl/frame_gl_state.h).
#include "framework/fx_base.h"

#include "ffgl/frame_gl_state.h"
#include "ffgl/host_gl_errors.h"
#include "ffgl/parallel_compile.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_offscreen_state.h"
#include "fields/frame_rate.h"
#include "fields/pass_support.h"
#include "framework/render_scale.h"
#include "instrumentation/pass_timers.h"
#include "platform/readable_memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Texture units of the effect program.
enum MainUnit : GLuint {
    kUnitInput = 0,
    kUnitMaskField = 1,
    kUnitMotionField = 3,
    kUnitPhysField = 5,
    kUnitRevealField = 6,
    kUnitDisplacement = 14,
    kUnitInertiaField = 15,
};

constexpr float kMinFrameDt = 1.0f / 240.0f;
constexpr float kMaxFrameDt = 1.0f / 15.0f;
constexpr float kDefaultFrameDt = 1.0f / 60.0f;
constexpr float kScaleFull = 0.999f;  // scales at or above this draw straight into the host

// Start of a stage: its pass timer, and the stage GL errors of the plugin's own are named
// after (ffgl/host_gl_errors.h).
void BeginStage(int pass) {
    static const char* const kStageNames[instrumentation::kPassCount] = {"stab", "fields", "hist",  "pre",
                                                                         "state", "main",  "blit", "debris"};
    ffglex::ScopedHostGLErrors::MarkStage(kStageNames[pass]);
    instrumentation::beginPassTimer(pass);
}

void BindTexture(GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

FFResult FXBase::RenderFrame(ProcessOpenGLStruct* frame) {
    // 1. The input picture.
    if (!frame || frame->numInputTextures == 0 || !frame->inputTextures) return FF_FAIL;
    const FFGLTextureStruct* inputRecord = frame->inputTextures[0];
    if (!platform::IsReadableMemory(inputRecord, sizeof(FFGLTextureStruct))) return FF_FAIL;
    FFGLTextureStruct input;
    std::memcpy(&input, inputRecord, sizeof(input));  // the host's record may sit at any address
    // A name that is no texture, or an empty picture, is no input: binding it would only
    // leave GL errors behind.
    if (input.Handle == 0 || input.Width == 0 || input.Height == 0 || !glIsTexture(input.Handle)) return FF_FAIL;
    // Hosts that leave the allocated size out mean the used size; a used area larger than
    // the texture is read as the whole texture.
    if (input.HardwareWidth < input.Width) input.HardwareWidth = input.Width;
    if (input.HardwareHeight < input.Height) input.HardwareHeight = input.Height;

    // 2. Field targets at 480 × fieldHeight.
    const FFGLViewportStruct& vp = GetViewport();
    fieldHeight = framework::FieldHeight(int(vp.width), int(vp.height));
    ffglex::ScopedOffscreenState offscreenState;
    if (!EnsureFieldTargets(fieldHeight)) return FF_FAIL;

    // 3. Host viewport (as the request read it) and render scale.
    if (const ffglex::FrameGLState* frameState = ffglex::FrameGLState::Current())
        std::copy(frameState->HostViewport(), frameState->HostViewport() + 4, hostViewport);
    else
        glGetIntegerv(GL_VIEWPORT, hostViewport);
    instrumentation::perfBeginFrame(perf);
    BeginStage(instrumentation::kPassStab);
    renderScale = RenderScaleFor(hostViewport[2], hostViewport[3]);
    const framework::RenderSize size = framework::ScaledRenderSize(hostViewport[2], hostViewport[3], renderScale);
    renderWidth = size.width;
    renderHeight = size.height;
    bigOutput = BigOutputAt(size);

    frameInput = input.Handle;
    frameMaxUV[0] = float(input.Width) / float(input.HardwareWidth);
    frameMaxUV[1] = float(input.Height) / float(input.HardwareHeight);

    // 4. "stab"; 5. "fields". The smoothing keep factor uses the previous frame's interval.
    revealRanThisFrame = false;
    const float es = ParamOr("Edge_Smooth", 0.8f);
    const double smoothKeep = fields::EdgeSmoothKeep(es, frameDt);
    RunStabStage(input, es, smoothKeep);
    BeginStage(instrumentation::kPassFields);
    RunFieldStages(es, smoothKeep);

    // 6. "hist"; 7. "pre"; 8. "state": the optional services.
    BeginStage(instrumentation::kPassHist);
    RunHistoryStage();
    BeginStage(instrumentation::kPassPre);
    RunPreStage();
    BeginStage(instrumentation::kPassState);
    RunStateStage();
    offscreenState.Restore();

    // 9. "main", 10. "blit" and 11. "debris" (the debris marker is set in RunMainStage).
    BeginStage(instrumentation::kPassMain);
    const bool drawn = RunMainStage();
    if (!debrisUsedThisFrame) BeginStage(instrumentation::kPassDebris);
    instrumentation::reportPassTimes();
    instrumentation::perfEndFrame(perf, hostViewport[2], hostViewport[3], renderScale);
    glActiveTexture(GL_TEXTURE0);
    return drawn ? FF_SUCCESS : FF_FAIL;
}

float FXBase::RenderScaleFor(int hostWidth, int hostHeight) const {
    const ffglqs::Param* param = GetParam("Render_Scale");
    const float value = param ? param->GetValue() : 0.f;
    return framework::ChooseRenderScale(param ? &value : nullptr, hostWidth, hostHeight);
}

framework::RenderSize FXBase::RenderSizeFor(int hostWidth, int hostHeight) const {
    return framework::ScaledRenderSize(hostWidth, hostHeight, RenderScaleFor(hostWidth, hostHeight));
}

bool FXBase::BigOutputAt(const framework::RenderSize& size) const {
    return genericInertia && double(size.width) * double(size.height) > framework::kBigOutputPixels;
}

bool FXBase::EnsureFieldTargets(int fieldH) {
    const int w = framework::kFieldWidth;
    if (fieldSizeW == w && fieldSizeH == fieldH && maskField.HasTargets()) return true;
    ffglex::ScopedViewport keepViewport;
    maskAndMotion.ReleaseFramebuffers();
    const bool ok = maskField.Allocate(w, fieldH) && (!motionFieldEnabled || motionField.Allocate(w, fieldH)) &&
                    physicsField.Allocate(w, fieldH, genericInertia);
    if (!ok) {
        fieldSizeW = fieldSizeH = 0;
        return false;
    }
    // Only a shortcut: without its framebuffers the two passes run.
    if (motionFieldEnabled && !faithfulPaths) maskAndMotion.Attach(maskField, motionField);
    fieldSizeW = w;
    fieldSizeH = fieldH;
    lastHostTime = -1.0;
    return true;
}

void FXBase::RunStabStage(const FFGLTextureStruct& input, float es, double smoothKeep) {
    const bool reveal = motionRevealEnabled && ParamOr("Motion_Mode", 0.f) > 0.5f && ParamOr("Motion", 1.f) > 0.001f;
    const ffglqs::Param* scope = GetParam("Scope");
    const bool scopeOn = !scope || scope->GetValue() >= 0.5f;
    if (!((scopeOn && es > 0.001f) || reveal)) {
        stabActive = revealActive = false;
        return;
    }
    if (!stabActive) {
        stabilisation.RestartWarmUp();
        revealField.RestartWarmUp();
    }
    if (reveal && !revealActive) revealField.RestartWarmUp();
    stabActive = true;
    revealActive = reveal;

    int w = std::max(1, int(input.HardwareWidth));
    int h = std::max(1, int(input.HardwareHeight));
    if (renderScale < kScaleFull) {
        w = std::min(w, renderWidth);
        h = std::min(h, renderHeight);
    }
    if (w != stabSizeW || h != stabSizeH || !stabilisation.HasTargets()) {
        stabilisation.Allocate(w, h);
        revealField.ReleaseTargets();
        stabSizeW = w;
        stabSizeH = h;
        stabilisation.RestartWarmUp();
        revealField.RestartWarmUp();
    }
    if (!stabilisation.HasTargets()) return;

    bool runReveal = false;
    // A program that cannot be built leaves the frame without reveal. One that is still
    // being built holds the reveal in its warm-up picture (see RevealField::Run), unless
    // the frame must not depend on the compile speed: then it is waited for.
    if (reveal && !revealField.IsCompiled() && !revealProgramFailed) {
        ffglex::ScopedWaitForPrograms wait(ffglex::FramesWaitForPrograms());
        if (!revealField.Compile()) revealProgramFailed = revealField.CompileFailed();
    }
    if (reveal && !revealProgramFailed) {
        if (!revealField.HasTargets() && revealField.Allocate(w, h)) revealField.RestartWarmUp();
        runReveal = revealField.HasTargets();
    }

    const float amin = float(1.0 - smoothKeep);
    {
        ffglex::ScopedViewport keepViewport;
        stabilisation.Run(quad, input.Handle, amin);
        frameInput = stabilisation.Texture();
        if (runReveal)
            revealRanThisFrame = revealField.Run(quad, stabilisation.Texture(), stabilisation.PreviousTexture(), w, h, ParamOr("Motion_Sens", 0.6f), ParamOr("Motion_Decay", 0.92f), frameDt,
                            stabilisation.Warm() < 1);
    }
}

void FXBase::RunFieldStages(float es, double smoothKeep) {
    fields::FieldFrame ff;
    ff.inputTexture = frameInput;
    ff.maxUV[0] = frameMaxUV[0];
    ff.maxUV[1] = frameMaxUV[1];
    ff.width = framework::kFieldWidth;
    ff.height = fieldHeight;
    ff.quad = &quad;

    const ffglqs::Param* scope = GetParam("Scope");
    int maskMode = framework::RoundHalfAway(ParamOr("Mask_Source", 0.f));
    if (scope && scope->GetValue() < 0.5f) maskMode = 2;
    const float lumaKey = ParamOr("Luma_Key", 0.12f);
    const float maskAmin = es > 0.001f ? float(1.0 - smoothKeep) : 1.f;

    inertiaFilterRan = false;
    displacementCopied = false;
    {
        ffglex::ScopedViewport keepViewport;
        const bool shortcuts = !faithfulPaths;
        const float motionSens = ParamOr("Motion_Sens", 0.5f), motionDecay = ParamOr("Motion_Decay", 0.9f);
        // The mask and the motion field from one read of the picture where the shortcut is
        // at hand, otherwise in their own passes: the same bits.
        maskAndMotionRan = motionFieldEnabled && shortcuts &&
                           maskAndMotion.Run(ff, maskField, motionField, maskMode, lumaKey, maskAmin, shortcuts,
                                             motionSens, motionDecay, frameDt);
        if (!maskAndMotionRan) {
            maskField.Run(ff, maskMode, lumaKey, maskAmin, shortcuts);
            if (motionFieldEnabled) motionField.Run(ff, motionSens, motionDecay, frameDt);
        }
        UpdateFrameInterval();
        const float inertia = ParamOr("Inertia", 1.f);
        physicsField.Run(ff, maskField.Texture(), frameDt, inertia, !faithfulPaths,
                         !faithfulPaths && !faithfulPhysics);
        // The main-pass variants read the displacement from this copy.
        displacementCopied = !faithfulPaths && physicsField.CopyDisplacement(ff);
        if (bigOutput && inertia > 0.f && physicsField.HasInertiaTarget()) {
            physicsField.RunInertiaFilter(ff, float(hostViewport[3]) / float(std::max(1, hostViewport[2])));
            inertiaFilterRan = true;
        }
    }
    AfterFields();
}

void FXBase::UpdateFrameInterval() {
    const double now = GetHostTime();
    if (lastHostTime < 0.0 || lastHostTime >= now)
        frameDt = kDefaultFrameDt;
    else
        frameDt = std::clamp(float(now - lastHostTime), kMinFrameDt, kMaxFrameDt);
    lastHostTime = now;
}

bool FXBase::RunMainStage() {
    // While the debris is active the main pass draws into the debris picture target and
    // the debris render pass brings it into the host's framebuffer instead of the blit.
    const float debrisAmount = ParamOr("Debris", 0.f);
    const int materialRow = debris::MaterialRowFor(ParamOr("Material", 0.f), autoMaterial);
    {
        // The set-up clears new state and atlas targets: offscreen work.
        ffglex::ScopedOffscreenState offscreenState;
        debrisUsedThisFrame =
            materialRow >= 0 && debrisAmount > 0.001f && prepareDebris(renderWidth, renderHeight, materialRow);
    }

    bool scaled = false;
    if (!debrisUsedThisFrame && renderScale < kScaleFull) {
        if (CompileBlit() && ffglex::acquireSharedTarget(scaledTarget, renderWidth, renderHeight)) {
            scaled = true;
            scaledSizeW = renderWidth;
            scaledSizeH = renderHeight;
        } else {
            scaledSizeW = scaledSizeH = 0;
        }
    }
    scaledUsedThisFrame = scaled;

    if (debrisUsedThisFrame) {
        {
            ffglex::ScopedOffscreenState offscreenState;
            const ffglex::FFGLFBO& picture = debris.PictureTarget()->target;
            if (ClearBeforeFullDraw()) fields::ClearTarget(picture);
            ffglex::ScopedFBOBinding bindPicture(picture.GetGLID());
            ffglex::SetViewport(0, 0, renderWidth, renderHeight);
            DrawMainPass();
        }
        // No blit while the debris is active: the render pass brings the picture in.
        BeginStage(instrumentation::kPassBlit);
        BeginStage(instrumentation::kPassDebris);
        if (!RunDebrisStage(materialRow, debrisAmount)) {
            // The frame without pieces, rather than no frame.
            if (!CompileBlit()) {
                ffglex::SetViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
                return false;
            }
            BlitToHost(debris.PictureTexture());
        }
    } else if (scaled) {
        {
            ffglex::ScopedOffscreenState offscreenState;
            if (ClearBeforeFullDraw()) fields::ClearTarget(scaledTarget->target);
            ffglex::ScopedFBOBinding bindScaled(scaledTarget->target.GetGLID());
            ffglex::SetViewport(0, 0, renderWidth, renderHeight);
            DrawMainPass();
        }
        BeginStage(instrumentation::kPassBlit);
        BlitToHost(scaledTarget->target.GetTextureID());
    } else {
        DrawMainPass();
        BeginStage(instrumentation::kPassBlit);
    }
    ffglex::SetViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    return true;
}

void FXBase::DrawMainPass() {
    // This name hides the SDK's program on purpose: the uniforms below go to the program
    // that draws, which may be a variant of it.
    ffglex::FFGLShader& shader = BindMainProgram();
    const GLuint program = shader.GetGLID();

    // Beat clock: a phase that falls back by more than half a bar starts a new bar.
    const float phase = GetBarPhase();
    if (phase < lastBarPhase - 0.5f) barCount += 1.f;
    lastBarPhase = phase;

    BindTexture(kUnitInput, frameInput);
    shader.Set("inputTexture", int(kUnitInput));
    BindTexture(kUnitMaskField, maskField.Texture());
    shader.Set("maskField", int(kUnitMaskField));
    if (motionFieldEnabled) {
        BindTexture(kUnitMotionField, motionField.Texture());
        shader.Set("motionField", int(kUnitMotionField));
    }
    BindTexture(kUnitPhysField, physicsField.Texture());
    shader.Set("physField", int(kUnitPhysField));
    if (displacementCopied) {
        BindTexture(kUnitDisplacement, physicsField.DisplacementTexture());
        shader.Set("inertiaDisp", int(kUnitDisplacement));
    }
    const bool revealBound = motionRevealEnabled && revealField.HasTargets();
    if (revealBound) {
        BindTexture(kUnitRevealField, revealField.Texture());
        shader.Set("revealField", int(kUnitRevealField));
    }
    const bool inertiaBound = genericInertia && bigOutput;
    if (inertiaBound) {
        BindTexture(kUnitInertiaField, physicsField.InertiaTexture());
        shader.Set("inertiaField", int(kUnitInertiaField));
    }
    BindServiceInputs(shader);
    glActiveTexture(GL_TEXTURE0);

    shader.Set("maxUV", frameMaxUV[0], frameMaxUV[1]);
    shader.Set("fieldTexel", 1.f / float(framework::kFieldWidth), 1.f / float(fieldHeight));
    if (scaledUsedThisFrame || debrisUsedThisFrame) shader.Set("resolution", float(renderWidth), float(renderHeight));
    shader.Set("beatClock", barCount + phase);
    if (genericInertia) shader.Set("fxInertiaPre", inertiaFilterRan ? 1.f : 0.f);
    // Motion reveal is applied only over a reveal field written in this frame. When its
    // pass could not run (program failed to build, a target could not be made), the
    // wrapper sees motion mode off for this draw and the effect shows without reveal, the
    // picture of a skipped feature; the parameter uniforms are sent afresh every frame.
    if (motionRevealEnabled && !revealRanThisFrame) shader.Set("Motion_Mode", 0.f);

    if (brandEnabled) BindBrand(program);
    BeforeMainDraw();
    quad.Draw();
    AfterMainDraw();
    if (brandEnabled) UnbindBrand();

    UnbindServiceInputs();
    BindTexture(kUnitInertiaField, 0);
    BindTexture(kUnitDisplacement, 0);
    BindTexture(kUnitRevealField, 0);
    BindTexture(kUnitPhysField, 0);
    BindTexture(kUnitMotionField, 0);
    BindTexture(kUnitMaskField, 0);
    BindTexture(kUnitInput, 0);
    glUseProgram(0);
}

void FXBase::BlitToHost(GLuint texture) {
    ffglex::SetViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    ffglex::ScopedShaderBinding bindProgram(blitProgram.GetGLID());
    blitProgram.Set("src", 0);
    BindTexture(0, texture);
    quad.Draw();
    BindTexture(0, 0);
}
