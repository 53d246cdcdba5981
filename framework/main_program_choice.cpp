// The choice of the program that draws the main pass: a variant compiled without the
// wrapper features that are off this frame, or the full effect program.
#include "framework/fx_base.h"

#include "ffgl/effect_shader_texts.h"
#include "ffgl/parallel_compile.h"

void FXBase::UseFaithfulPathsForTesting(bool on) {
    faithfulPaths = on;
    debris.UseFaithfulRenderForTesting(on);
    revealField.UseOnePass(on);
}

framework::MainFeatures FXBase::MainFeaturesNow(bool inertiaPre, bool revealRan) const {
    // The same tests, on the same float values, as the wrapper's own branches.
    framework::MainFeatures active;
    active.inertia = genericInertia && ParamOr("Inertia", 1.f) > 0.f;
    active.inertiaPre = inertiaPre;
    active.make3D = ParamOr("Studio_3D", 0.f) > 0.001f;
    active.volume = ParamOr("Volume_3D", 1.f) != 0.f;
    active.reveal = motionRevealEnabled && revealRan && ParamOr("Motion_Mode", 0.f) > 0.5f && ParamOr("Motion", 0.f) > 0.001f;
    return active;
}

void FXBase::StartLikelyMainVariants(bool bigOutputExpected) {
    if (faithfulPaths || !ffglex::ParallelCompileAvailable()) return;
    const auto builder = [this](const std::string& code) { return CreateFragmentShader(code); };
    // The variant of the current settings, and each of the features a show most often
    // switches on from there. They build while frames go on; the full program draws any
    // frame whose variant is not built yet.
    const framework::MainFeatures now = MainFeaturesNow(bigOutputExpected && ParamOr("Inertia", 1.f) > 0.f, false);
    mainVariants.Start(now, ffglqs::kEffectVertexShader, builder);
    framework::MainFeatures with3D = now;
    with3D.make3D = true;
    mainVariants.Start(with3D, ffglqs::kEffectVertexShader, builder);
    framework::MainFeatures withVolume = now;
    withVolume.volume = true;
    mainVariants.Start(withVolume, ffglqs::kEffectVertexShader, builder);
    if (motionRevealEnabled) {
        framework::MainFeatures withReveal = now;
        withReveal.reveal = true;
        mainVariants.Start(withReveal, ffglqs::kEffectVertexShader, builder);
    }
}

ffglex::FFGLShader& FXBase::BindMainProgram() {
    ffglex::FFGLShader* chosen = &shader;
    // Variants read the displacement from its copy: without this frame's copy the full
    // program draws.
    if (!faithfulPaths && displacementCopied) {
        ffglex::FFGLShader* variant =
            mainVariants.Get(MainFeaturesNow(inertiaFilterRan, revealRanThisFrame), ffglqs::kEffectVertexShader,
                             [this](const std::string& code) { return CreateFragmentShader(code); });
        if (variant) chosen = variant;
    }
    drewWithVariant = chosen != &shader;
    glUseProgram(chosen->GetGLID());
    // Sent here, once, to the program that draws (see SendsFrameUniformsItself).
    SendDefaultUniforms(*chosen);
    SendParams(*chosen);
    return *chosen;
}
