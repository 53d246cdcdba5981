// The optional services of the frame pipeline: stages "hist" (past frames), "pre" (the
// pre pass) and "state" (the effect's memory), and what the main pass binds of them.
// Each stage runs only for an effect that switched its service on; the colour grade
// switches none on, so none of this touches its frames.
#include "framework/fx_base.h"

#include "ffgl/frame_gl_state.h"
#include "fields/service_target_sizes.h"
#include "framework/render_scale.h"

#include <algorithm>

namespace {

// The past-frame interval never goes below this, whatever "Delay" says.
constexpr float kMinEchoInterval = 0.02f;

const char* const kEchoSamplers[fields::EchoHistory::kSlots] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

void BindUnit(GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

}  // namespace

fields::EffectPassInputs FXBase::ServicePassInputs() {
    fields::EffectPassInputs inputs;
    inputs.inputTexture = frameInput;
    inputs.maxUV[0] = frameMaxUV[0];
    inputs.maxUV[1] = frameMaxUV[1];
    inputs.maskField = maskField.Texture();
    inputs.motionField = motionFieldEnabled ? motionField.Texture() : 0;
    inputs.physField = physicsField.Texture();
    inputs.fieldTexel[0] = 1.f / float(framework::kFieldWidth);
    inputs.fieldTexel[1] = 1.f / float(fieldHeight);
    // The main pass counts the bar; these passes run before it and see the count as it was.
    inputs.beatClock = barCount + GetBarPhase();
    inputs.sendHostUniforms = [this](ffglex::FFGLShader& program) {
        SendDefaultUniforms(program);
        SendParams(program);
    };
    inputs.quad = &quad;
    return inputs;
}

void FXBase::RunHistoryStage() {
    if (historyCount <= 0) return;
    const ffglqs::Param* delay = GetParam("Delay");
    const float interval = delay ? std::max(kMinEchoInterval, delay->GetValue()) : historyInterval;
    echoHistory.Update(historyCount, fields::CappedServiceSize(hostViewport[2], hostViewport[3], historyScale),
                       GetHostTime(), interval, frameInput, frameMaxUV, quad);
    ffglex::SetViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

void FXBase::RunPreStage() {
    if (!preEnabled) return;
    const fields::TargetSize size =
        fields::PreTargetSize(renderWidth, renderHeight, preScale, prePixelBudget, preFixedWidth, preFixedHeight);
    prePass.Run(size, preFixedWidth > 0, ServicePassInputs(), renderWidth, renderHeight);
    ffglex::SetViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

void FXBase::RunStateStage() {
    if (!stateEnabled) return;
    const fields::TargetSize size = fields::CappedServiceSize(hostViewport[2], hostViewport[3], stateScale);
    if (statePass.Prepare(size, GetHostTime())) {
        const GLuint pre = !preEnabled ? 0 : prePass.HasTarget() ? prePass.Texture() : missingServiceTexture.Get();
        statePass.Run(stateIterations, ServicePassInputs(), pre, prePass.Size(), hostViewport[2], hostViewport[3]);
    }
    ffglex::SetViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

// With the main-pass program bound (the effect program or a variant of it). A service
// whose target is missing this frame has the empty texture bound on its unit, so the
// effect reads transparent black rather than whatever texture the host left there.
void FXBase::BindServiceInputs(ffglex::FFGLShader& program) {
    if (preEnabled) {
        program.Set("preTex", int(fields::kEffectUnitPreTex));
        if (prePass.HasTarget()) {
            BindUnit(fields::kEffectUnitPreTex, prePass.Texture());
            program.Set("preTexel", 1.f / float(prePass.Size().width), 1.f / float(prePass.Size().height));
        } else {
            BindUnit(fields::kEffectUnitPreTex, missingServiceTexture.Get());
        }
    }
    if (stateEnabled) {
        program.Set("stateTex", int(fields::kEffectUnitStateTex));
        if (statePass.HasTargets()) {
            BindUnit(fields::kEffectUnitStateTex, statePass.Texture());
            program.Set("stateTexel", 1.f / float(statePass.Size().width), 1.f / float(statePass.Size().height));
            program.Set("stateDt", statePass.Dt());
        } else {
            BindUnit(fields::kEffectUnitStateTex, missingServiceTexture.Get());
        }
    }
    if (historyCount > 0) {
        for (int i = 0; i < fields::EchoHistory::kSlots; ++i)
            program.Set(kEchoSamplers[i], int(fields::kEffectUnitEchoTex0) + i);
        const bool history = echoHistory.HasTargets();
        for (int i = 0; i < fields::EchoHistory::kSlots; ++i)
            BindUnit(fields::kEffectUnitEchoTex0 + GLuint(i),
                     history ? echoHistory.SlotTexture(i) : missingServiceTexture.Get());
        if (history) {
            const auto ages = echoHistory.Ages(GetHostTime());
            program.Set("echoAge", ages[0], ages[1], ages[2], ages[3]);
            program.Set("echoCount", echoHistory.Count());
        }
    }
}

void FXBase::UnbindServiceInputs() {
    if (historyCount > 0)
        for (int i = fields::EchoHistory::kSlots - 1; i >= 0; --i) BindUnit(fields::kEffectUnitEchoTex0 + GLuint(i), 0);
    if (stateEnabled) BindUnit(fields::kEffectUnitStateTex, 0);
    if (preEnabled) BindUnit(fields::kEffectUnitPreTex, 0);
    glActiveTexture(GL_TEXTURE0);
}
