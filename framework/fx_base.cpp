// FXBase construction, set-up of the common parameters and settings, GL initialisation
// and release. The per-frame pipeline is in frame_pipeline.cpp.
#include "framework/fx_base.h"

#include "ffgl/effect_shader_texts.h"
#include "ffgl/parallel_compile.h"
#include "framework/blit_fs.h"
#include "framework/common_parameter_groups.h"
#include "framework/shader_composition.h"
#include "shaders/pass_vertex_shader.h"

#include <algorithm>

namespace {

// Used for display names only, so "Motion_Sens" is shown as "Motion Sens"; lookups such as ParamOr
// still need the name with its underscores.
std::string WithSpaces(std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace

FXBase::FXBase() : ffglqs::Effect(false) {}

FXBase::~FXBase() = default;

// Only stores settings. SetupFramework reads preEnabled to decide whether to compose the pre
// source, so a call after it would leave that source empty for InitFramework to compile.
void FXBase::EnablePre(float scale, double pixelBudget, int fixedWidth, int fixedHeight) {
    preEnabled = true;
    preScale = scale;
    prePixelBudget = pixelBudget;
    preFixedWidth = fixedWidth;
    preFixedHeight = fixedHeight;
}

void FXBase::EnableState(float scale, int iterations) {
    stateEnabled = true;
    stateScale = scale;
    // Zero or a negative count becomes one iteration.
    stateIterations = std::max(1, iterations);
}

void FXBase::EnableHistory(int count, float scale, float interval) {
    // Limits the count to 0 to 4, so 7 gives 4 and -1 gives 0; at 0 InitFramework does not compile
    // the history.
    historyCount = std::clamp(count, 0, 4);
    historyScale = scale;
    historyInterval = interval;
}

void FXBase::SetupFramework(const std::string& effectText, int make3D, int autoMaterialRow, int maskDefaults) {
    using ffglqs::ParamOption;
    using ffglqs::ParamRange;

    autoMaterial = std::clamp(autoMaterialRow, 0, 9);
    // Taken before any common parameter is added, so the grouping loop below can start here and
    // leave the effect's own parameters ungrouped.
    const unsigned firstCommon = GetParamCount();

    // An effect that already declares Motion_Sens handles motion itself: it gets none of these
    // four parameters, and neither the reveal nor the motion field is switched on here.
    if (!GetParam("Motion_Sens")) {
        motionRevealEnabled = true;
        AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
        AddParam(ParamRange::Create("Motion", 1.f, {0.f, 1.f}));
        AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.f, 1.f}));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.f, 0.99f}));
        motionFieldEnabled = true;
    }

    genericInertia = !framework::MentionsBodyPhysics(effectText);

    if (make3D != 0) AddParam(ParamRange::Create("Studio_3D", 0.f, {0.f, 1.f}));

    // maskDefaults 2 gives Full Frame with Alpha, 1 gives Person with Luma Key, and other values
    // give Person with Alpha.
    const int scopeDefault = maskDefaults == 2 ? 0 : 1;
    const int maskSourceDefault = maskDefaults == 1 ? 1 : 0;
    AddParam(ParamRange::Create("Debris", 0.35f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Collide", 1.f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Ground", 1.f, {0.f, 1.f}));
    AddParam(ParamOption::Create("Material",
                                 {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous",
                                  "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                                 0));
    AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Inertia", 1.f, {0.f, 2.f}));
    AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, scopeDefault));
    AddParam(ParamOption::Create("Mask_Source", {"Alpha (QorAlpha)", "Luma Key"}, maskSourceDefault));
    AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.f, 1.f}));
    AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));

    for (unsigned i = 0; i < GetParamCount(); ++i) SetParamDisplayName(i, WithSpaces(GetParamAt(i)->GetName()));
    for (unsigned i = firstCommon; i < GetParamCount(); ++i)
        SetParamGroup(i, framework::CommonParameterGroup(GetParamAt(i)->GetName()));

    // The same switches must go to ComposeMainPass and SetComposition: MainVariantCode returns
    // nothing unless the composed code begins with the lines these switches produce, and then only
    // the full program could draw.
    framework::CompositionSwitches switches;
    switches.genericInertia = genericInertia;
    switches.make3D = make3D != 0;
    switches.motionReveal = motionRevealEnabled;
    switches.brand = brandEnabled;
    SetFragmentShader(framework::ComposeMainPass(effectText, switches));
    mainVariants.SetComposition(GetFragmentShaderCode(), switches);
    if (preEnabled) preSource = framework::ComposePrePass(effectText);
    if (stateEnabled) stateSource = framework::ComposeStatePass(effectText);
}

// The fallback stands in for parameters an effect never declared: without Studio_3D,
// MainFeaturesNow reads 0 and treats the feature as off.
float FXBase::ParamOr(const char* name, float fallback) const {
    const ffglqs::Param* p = GetParam(name);
    return p ? p->GetValue() : fallback;
}

FFResult FXBase::InitFramework() {
    if (!maskField.Compile()) return FF_FAIL;
    if (motionFieldEnabled && !motionField.Compile()) return FF_FAIL;
    // The result is ignored because this is a shortcut: both passes it combines have been compiled
    // separately above, so failure here does not stop initialisation.
    if (motionFieldEnabled && !faithfulPaths) maskAndMotion.Compile();
    if (stateEnabled && !statePass.Compile(ffglqs::kEffectVertexShader, CreateFragmentShader(stateSource)))
        return FF_FAIL;
    if (preEnabled && !prePass.Compile(ffglqs::kEffectVertexShader, CreateFragmentShader(preSource)))
        return FF_FAIL;
    if (historyCount > 0 && !echoHistory.Compile()) return FF_FAIL;
    if (!physicsField.Compile(genericInertia)) return FF_FAIL;
    if (!stabilisation.Compile()) return FF_FAIL;
    // Programs the frame can do without until they are built, started now where the
    // driver builds them alongside the frames (nothing is waited for here).
    if (ffglex::ParallelCompileAvailable() && !faithfulPaths) {
        if (motionRevealEnabled) revealField.Compile();
        const FFGLViewportStruct& vp = GetViewport();
        // The viewport stands in for the first frame's size, to predict whether the variants
        // should take inertia from the per-frame low-pass.
        StartLikelyMainVariants(BigOutputAt(RenderSizeFor(int(vp.width), int(vp.height))));
    }
    return FF_SUCCESS;
}

// Settings and composed sources are kept, so InitFramework can run again without another
// SetupFramework.
void FXBase::ReleaseFramework() {
    maskField.Release();
    stabilisation.Release();
    revealField.Release();
    motionField.Release();
    maskAndMotion.Release();
    physicsField.Release();
    blitProgram.FreeGLResources();
    echoHistory.Release();
    prePass.Release();
    statePass.Release();
    missingServiceTexture.Release();
    mainVariants.Release();
    ffglex::releaseSharedTarget(scaledTarget);
    debris.Release();
    instrumentation::perfReleaseQueries(perf);

    // The targets these sizes described are gone, so no old size may survive to match a later
    // frame.
    fieldSizeW = fieldSizeH = 0;
    stabSizeW = stabSizeH = 0;
    scaledSizeW = scaledSizeH = 0;
    stabActive = revealActive = false;
    // Clearing the failure flags lets programs that failed be tried again after the next
    // initialisation.
    revealProgramFailed = blitProgramFailed = false;
}

// Compiles on first need. A failure is remembered, so later calls return false at once instead of
// compiling again on every frame, until ReleaseFramework clears the flag.
bool FXBase::CompileBlit() {
    if (blitProgram.IsReady()) return true;
    if (blitProgramFailed) return false;
    if (!blitProgram.Compile(shaders::kPassVertexShader, framework::kBlitFS)) blitProgramFailed = true;
    return blitProgram.IsReady();
}
