// FXBase: the effect framework between the FFGL effect base and each concrete effect.
//
// An effect derives from FXBase, declares its own parameters, optionally switches on the
// pre, state or past-frame services, and hands its fragment text to SetupFramework. The
// framework then declares the common parameters, composes the effect shader with the
// shader library, owns the analysis-field passes and render targets, and runs the
// per-frame pipeline. Constructors do no GL work; every GL object is released in
// ReleaseFramework, never in a destructor.
#pragma once

#include "debris/debris_system.h"
#include "ffgl/fbo.h"
#include "ffgl/plugin.h"
#include "ffgl/shader.h"
#include "fields/empty_texture.h"
#include "fields/echo_history.h"
#include "fields/edge_stabilisation.h"
#include "fields/mask_field.h"
#include "fields/mask_and_motion.h"
#include "fields/motion_field.h"
#include "fields/physics_field.h"
#include "fields/pre_pass.h"
#include "fields/reveal_field.h"
#include "fields/state_pass.h"
#include "framework/main_program_variants.h"
#include "framework/render_scale.h"
#include "ffgl/shared_target_pool.h"
#include "instrumentation/perf_record.h"

#include <string>

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    // The FFGL hooks this framework takes over.
    FFResult Init() final { return InitFramework(); }
    FFResult Render(ProcessOpenGLStruct* frame) final { return RenderFrame(frame); }
    void Clean() final { ReleaseFramework(); }
    // The main pass may draw with a variant of `shader`: BindMainProgram sends the frame's
    // uniforms to whichever program draws.
    bool SendsFrameUniformsItself() const final { return true; }

    // Compiles the framework's own programs; FF_FAIL at the first failure.
    virtual FFResult InitFramework();
    // One host frame: fields, optional services, the main pass, blit and debris.
    virtual FFResult RenderFrame(ProcessOpenGLStruct* frame);
    // Releases every framework program and target and resets every stored size, so a
    // later GL initialisation starts clean.
    virtual void ReleaseFramework();

    // Effect hooks, empty here. BeforeMainDraw runs with the drawing program bound, which
    // may be a variant of `shader`: set uniforms on the bound program, not on `shader`.
    virtual void BeforeMainDraw() {}
    virtual void AfterMainDraw() {}
    virtual void AfterFields() {}
    virtual void BindBrand(GLuint program) {}
    virtual void UnbindBrand() {}

    // Settings, read-only after SetupFramework.
    int GetAutoMaterial() const { return autoMaterial; }
    bool IsMotionFieldEnabled() const { return motionFieldEnabled; }
    bool IsMotionRevealEnabled() const { return motionRevealEnabled; }
    bool IsGenericInertia() const { return genericInertia; }
    const std::string& GetPreSource() const { return preSource; }
    const std::string& GetStateSource() const { return stateSource; }

    // Frame state visible to tests and instrumentation.
    float GetFrameDt() const { return frameDt; }
    float GetBarCount() const { return barCount; }
    float GetRenderScale() const { return renderScale; }
    int GetRenderWidth() const { return renderWidth; }
    int GetRenderHeight() const { return renderHeight; }
    int GetFieldHeight() const { return fieldHeight; }
    bool IsBigOutput() const { return bigOutput; }
    bool UsedScaledTarget() const { return scaledUsedThisFrame; }
    const ffglex::SharedTarget* GetScaledTarget() const { return scaledTarget; }
    const fields::MaskField& GetMaskField() const { return maskField; }
    const fields::MotionField& GetMotionField() const { return motionField; }
    // Whether the last frame drew the mask and the motion field in one draw.
    bool DrewMaskAndMotionInOneDraw() const { return maskAndMotionRan; }
    const fields::PhysicsField& GetPhysicsField() const { return physicsField; }
    const fields::EdgeStabilisation& GetEdgeStabilisation() const { return stabilisation; }
    const fields::RevealField& GetRevealField() const { return revealField; }
    const fields::EchoHistory& GetEchoHistory() const { return echoHistory; }
    const fields::PrePass& GetPrePass() const { return prePass; }
    const fields::StatePass& GetStatePass() const { return statePass; }
    bool UsedDebrisTarget() const { return debrisUsedThisFrame; }
    const debris::DebrisSystem& GetDebris() const { return debris; }
    debris::DebrisSystem& DebrisForTesting() { return debris; }
    const instrumentation::PerfRecord& GetPerfRecord() const { return perf; }

    // The value of the named parameter, or the fallback when the effect has none.
    float ParamOr(const char* name, float fallback) const;

    // For tests: run the frame the long way, with the full main program, every field pass
    // and every clear, so the shortcuts can be compared with it byte for byte.
    void UseFaithfulPathsForTesting(bool on);
    bool UsesFaithfulPaths() const { return faithfulPaths; }
    // For tests: keep only the physics pass faithful (its shortcut changes float rounding,
    // so it is compared within tolerances, not byte for byte).
    void UseFaithfulPhysicsForTesting(bool on) { faithfulPhysics = on; }
    // Whether the last main pass drew with a variant rather than the full effect program.
    bool DrewWithVariant() const { return drewWithVariant; }

protected:
    // Effect-facing switches, called in the effect's constructor before SetupFramework.
    void EnablePre(float scale = 0.5f, double pixelBudget = 1036800.0, int fixedWidth = 0, int fixedHeight = 0);
    void EnableState(float scale = 1.0f, int iterations = 1);
    void EnableHistory(int count, float scale = 0.5f, float interval = 0.1f);
    void EnableBrand() { brandEnabled = true; }

    // Declares the common parameters, fixes the settings and composes the shader codes.
    void SetupFramework(const std::string& effectFragmentText, int make3D, int autoMaterialRow, int maskDefaults);

    // Settings.
    int autoMaterial = 0;
    bool motionFieldEnabled = false;
    bool motionRevealEnabled = false;
    bool genericInertia = false;
    bool brandEnabled = false;
    bool preEnabled = false;
    float preScale = 0.5f;
    double prePixelBudget = 1036800.0;
    int preFixedWidth = 0;
    int preFixedHeight = 0;
    bool stateEnabled = false;
    float stateScale = 1.0f;
    int stateIterations = 1;
    int historyCount = 0;
    float historyScale = 0.5f;
    float historyInterval = 0.1f;

    // Composed codes of the optional variants (empty unless switched on).
    std::string preSource;
    std::string stateSource;

private:
    bool EnsureFieldTargets(int fieldH);
    void RunStabStage(const FFGLTextureStruct& input, float es, double smoothKeep);
    void RunFieldStages(float es, double smoothKeep);
    void UpdateFrameInterval();
    // Optional services (service_stages.cpp).
    void RunHistoryStage();
    void RunPreStage();
    void RunStateStage();
    fields::EffectPassInputs ServicePassInputs();
    void BindServiceInputs(ffglex::FFGLShader& program);
    void UnbindServiceInputs();
    // False when the frame's picture could not be brought into the host's framebuffer.
    bool RunMainStage();
    void DrawMainPass();
    // The debris picture and the scaled target are drawn whole by the main pass under the
    // offscreen state (blending and logic op off), so clearing them first changes nothing;
    // only the faithful path keeps the clear.
    bool ClearBeforeFullDraw() const { return faithfulPaths; }

    // The main program for this frame (a variant without the features that are off, or
    // the full one), bound and given the standard and parameter uniforms.
    ffglex::FFGLShader& BindMainProgram();
    // The wrapper features the current parameters switch on.
    framework::MainFeatures MainFeaturesNow(bool inertiaPre, bool revealRan) const;
    // With the driver's parallel compilation: starts the variants a show is likely to need,
    // at GL initialisation, so that switching to them later costs no frame a compile.
    void StartLikelyMainVariants(bool bigOutputExpected);
    // The render scale the Render_Scale parameter chooses for a host viewport of w × h, and
    // the render size it gives.
    float RenderScaleFor(int hostWidth, int hostHeight) const;
    framework::RenderSize RenderSizeFor(int hostWidth, int hostHeight) const;
    // Whether the per-frame displacement low-pass replaces the per-pixel taps at this size.
    bool BigOutputAt(const framework::RenderSize& size) const;
    void BlitToHost(GLuint texture);
    bool CompileBlit();
    // Debris (debris_stage.cpp): set-up for the frame's render size, and the step after
    // the main pass has drawn into the debris picture target.
    bool prepareDebris(int width, int height, int materialRow);
    // False when the pieces could not be drawn: the picture target is then blitted instead.
    bool RunDebrisStage(int materialRow, float amount);

    // Framework programs not owned by a field pass.
    ffglex::FFGLShader blitProgram;

    // Analysis fields.
    fields::MaskField maskField;
    fields::EdgeStabilisation stabilisation;
    fields::RevealField revealField;
    fields::MotionField motionField;
    fields::MaskAndMotion maskAndMotion;  // both passes in one draw (a shortcut)
    fields::PhysicsField physicsField;

    // Main-pass programs without the features that are off.
    framework::MainProgramVariants mainVariants;
    bool faithfulPaths = false;
    bool faithfulPhysics = false;
    bool drewWithVariant = false;
    bool maskAndMotionRan = false;

    // Optional services: past frames, pre pass, state memory.
    fields::EchoHistory echoHistory;
    fields::PrePass prePass;
    fields::StatePass statePass;
    fields::EmptyTexture missingServiceTexture;  // bound where a service's target is missing

    // Shared-target slots.
    ffglex::SharedTargetSlot scaledTarget = nullptr;

    // Debris programs, picture slot, state and atlas targets and their frame state.
    debris::DebrisSystem debris;

    // Stored sizes.
    int fieldSizeW = 0, fieldSizeH = 0;
    int stabSizeW = 0, stabSizeH = 0;
    int scaledSizeW = 0, scaledSizeH = 0;

    // Frame state.
    double lastHostTime = -1.0;
    float frameDt = 1.0f / 60.0f;
    float barCount = 0.f;
    float lastBarPhase = 0.f;
    bool stabActive = false;
    bool revealActive = false;
    bool revealProgramFailed = false;
    bool blitProgramFailed = false;

    // Derived per frame.
    int fieldHeight = 16;
    float renderScale = 1.f;
    int renderWidth = 16, renderHeight = 16;
    bool bigOutput = false;
    GLint hostViewport[4] = {0, 0, 0, 0};
    GLuint frameInput = 0;  // the input picture of the frame (host input or stabilised)
    float frameMaxUV[2] = {1.f, 1.f};
    bool scaledUsedThisFrame = false;
    bool debrisUsedThisFrame = false;
    bool inertiaFilterRan = false;
    bool displacementCopied = false;  // the physics field's displacement copy is this frame's
    bool revealRanThisFrame = false;  // the reveal field holds this frame's result

    // Performance log of this instance.
    instrumentation::PerfRecord perf;
};
