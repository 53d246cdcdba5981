// The choice of the program that draws the main pass: a variant compiled without the
// wrapper features that are off this frame, or the full effect program.
#include "framework/fx_base.h"

#include "ffgl/effect_shader_texts.h"

void FXBase::UseFaithfulPathsForTesting(bool on) {
    faithfulPaths = on;
    debris.UseFaithfulRenderForTesting(on);
}

ffglex::FFGLShader& FXBase::BindMainProgram() {
    ffglex::FFGLShader* chosen = &shader;
    if (!faithfulPaths) {
        // The same tests, on the same float values, as the wrapper's own branches.
        framework::MainFeatures active;
        active.inertia = genericInertia && ParamOr("Inertia", 1.f) > 0.f;
        active.inertiaPre = inertiaFilterRan;
        active.make3D = ParamOr("Studio_3D", 0.f) > 0.001f;
        active.volume = ParamOr("Volume_3D", 1.f) != 0.f;
        active.reveal = motionRevealEnabled && revealRanThisFrame && ParamOr("Motion_Mode", 0.f) > 0.5f && ParamOr("Motion", 0.f) > 0.001f;
        ffglex::FFGLShader* variant = mainVariants.Get(
            active, ffglqs::kEffectVertexShader, [this](const std::string& code) { return CreateFragmentShader(code); });
        if (variant) chosen = variant;
    }
    drewWithVariant = chosen != &shader;
    glUseProgram(chosen->GetGLID());
    // Sent here, once, to the program that draws (see SendsFrameUniformsItself).
    SendDefaultUniforms(*chosen);
    SendParams(*chosen);
    return *chosen;
}
