/*
 * Keeps what the host sends between frames and turns it into one drawn frame per request. Setters
 * store parameters, time, beat and viewport; ProcessOpenGL then advances the clock, sends
 * uniforms, and runs Update and Render. The fragment shader is assembled from the parameter list,
 * so parameters and effect code must be in place before InitGL.
 */
#include "ffgl/plugin.h"

#include "ffgl/effect_shader_texts.h"
#include "ffgl/frame_gl_state.h"
#include "ffgl/host_gl_errors.h"

#include <cmath>
#include <cstring>

// --- CFFGLPlugin -------------------------------------------------------------------------

FFResult CFFGLPlugin::SetFloatParameter(unsigned index, float value) {
    ffglqs::Param* p = GetParamAt(index);
    if (!p || p->GetType() == FF_TYPE_TEXT || p->GetType() == FF_TYPE_FILE) return FF_FAIL;
    // NaN or infinity would reach the smoothing passes and stay in their history for good.
    if (!std::isfinite(value)) return FF_FAIL;
    p->SetValue(value);
    return FF_SUCCESS;
}

float CFFGLPlugin::GetFloatParameter(unsigned index) const {
    ffglqs::Param* p = GetParamAt(index);
    return p ? p->GetValue() : 0.f;
}

FFResult CFFGLPlugin::SetTextParameter(unsigned, const char*) {
    // This plugin declares no text parameters.
    return FF_FAIL;
}

const char* CFFGLPlugin::GetParameterDisplay(unsigned index) {
    ffglqs::Param* p = GetParamAt(index);
    return p ? p->GetDisplayText() : nullptr;
}

FFResult CFFGLPlugin::GetInputStatus(unsigned inputIndex) const {
    return inputIndex < maxInputs_ ? FFResult(1) : FF_FAIL;
}

FFResult CFFGLPlugin::SetTime(double hostTime) {
    if (!std::isfinite(hostTime)) return FF_FAIL;
    // Only stored: the clock reads it in ProcessOpenGL, so of several calls between two frames the
    // last one counts.
    hostTime_ = hostTime;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    // Both are tested before either is stored, so a refused call leaves the earlier pair whole.
    if (!std::isfinite(bpm) || !std::isfinite(barPhase)) return FF_FAIL;
    bpm_ = bpm;
    barPhase_ = barPhase;
    return FF_SUCCESS;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    hostName_ = name ? name : "";
    hostVersion_ = version ? version : "";
}

void CFFGLPlugin::SetSampleRate(FFUInt32 sampleRate) { sampleRate_ = sampleRate; }

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    currentViewport_ = *viewport;
    return FF_SUCCESS;
}

namespace ffglqs {

// --- Plugin ------------------------------------------------------------------------------

FFResult Plugin::InitGL(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    ffglex::ScopedHostGLErrors hostErrors("initialising an instance");
    // Known before Init, which may prepare programs for this output size.
    currentViewport_ = *viewport;
    // Evaluated left to right and stopped at the first failure, so Init runs only with the program
    // and quad ready.
    if (!shader.Compile(kEffectVertexShader, CreateFragmentShader(fragmentShaderCode_)) ||
        !quad.Initialise() || Init() != FF_SUCCESS) {
        // Reaches Clean even when Init failed or never ran, so an override of Clean must cope with
        // resources that were not created.
        DeInitGL();
        return FF_FAIL;
    }
    currentViewport_ = *viewport;
    return FF_SUCCESS;
}

FFResult Plugin::DeInitGL() {
    // No frame of this instance may follow: errors still waiting for their stage are named.
    ffglex::ScopedHostGLErrors hostErrors("releasing an instance", true);
    // The program and quad are released before Clean runs, so an override cannot draw with them.
    shader.FreeGLResources();
    quad.Release();
    Clean();
    return FF_SUCCESS;
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    if (!frame) return FF_FAIL;
    // Declared before frameState and so destroyed after it: errors raised while the state is given
    // back are still taken as the plugin's own.
    ffglex::ScopedHostGLErrors hostErrors("processing a frame");
    // The host's state, read once for the whole request and given back at its end,
    // whichever way it returns.
    ffglex::FrameGLState frameState(ffglex::FrameGLState::Scope::kRequest);
    clock_.Advance(hostTime_);
    // Counted before the uniforms go out, so the first frame sends 1.
    ++frame_;
    glUseProgram(shader.GetGLID());
    if (!SendsFrameUniformsItself()) {
        SendDefaultUniforms(shader);
        SendParams(shader);
    }
    // The uniforms have gone out by now: a parameter changed in Update reaches them no sooner than
    // the next frame, unless the effect sends them itself.
    Update();
    const FFResult result = Render(frame);
    // An event lasts one frame: a 1 from the host is sent as true, then cleared even if Render
    // failed.
    for (auto& p : params_)
        if (p->GetType() == FF_TYPE_EVENT) p->SetValue(0.f);
    glUseProgram(0);
    return result;
}

Param* Plugin::GetParam(const char* name) const {
    if (!name) return nullptr;
    // With duplicate names the lowest index wins.
    for (const auto& p : params_)
        if (std::strcmp(p->GetName().c_str(), name) == 0) return p.get();
    return nullptr;
}

void Plugin::SendDefaultUniforms(ffglex::FFGLShader& s) {
    s.Set("time", clock_.Time());
    s.Set("deltaTime", clock_.Delta());
    s.Set("frame", frame_);
    s.Set("resolution", float(currentViewport_.width), float(currentViewport_.height));
    s.Set("bpm", bpm_);
    s.Set("phase", barPhase_);
}

void Plugin::SendParams(ffglex::FFGLShader& s) {
    for (const auto& p : params_) {
        const FFUInt32 type = p->GetType();
        if (type == FF_TYPE_BUFFER || type == FF_TYPE_TEXT || type == FF_TYPE_FILE) continue;
        // Exactly 0.5 counts as off. The int fits the bool uniform that CreateFragmentShader
        // declares for these types.
        if (type == FF_TYPE_BOOLEAN || type == FF_TYPE_EVENT)
            s.Set(p->GetName().c_str(), p->GetValue() > 0.5f ? 1 : 0);
        else
            s.Set(p->GetName().c_str(), p->GetValue());
    }
}

std::string Plugin::CreateFragmentShader(const std::string& code) const {
    std::string text = std::string(kFragmentHeaderStandard) + kFragmentHeaderInput;
    // Names go into the GLSL text as they are, so each must be a valid identifier there and clash
    // with no other.
    for (const auto& p : params_) {
        const FFUInt32 type = p->GetType();
        if (type == FF_TYPE_BUFFER || type == FF_TYPE_FILE) continue;
        if (type == FF_TYPE_BOOLEAN || type == FF_TYPE_EVENT)
            text += "uniform bool " + p->GetName() + ";\n";
        else
            text += "uniform float " + p->GetName() + ";\n";
    }
    return text + code;
}

void Plugin::SetParamDisplayName(unsigned index, std::string displayName) {
    if (Param* p = GetParamAt(index)) p->SetDisplayName(std::move(displayName));
}

void Plugin::SetParamGroup(unsigned index, std::string group) {
    if (Param* p = GetParamAt(index)) p->SetGroup(std::move(group));
}

}  // namespace ffglqs
