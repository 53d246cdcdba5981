// The plugin object the dispatcher drives: parameters, host state, the effect program
// with its screen quad, and the hooks an effect framework overrides.
//
// CFFGLPlugin is what plugMain talks to; ffglqs::Plugin adds the quick-start services
// (parameter declarations and lookups, the fragment builder, standard and parameter
// uniforms, the per-frame call order); ffglqs::Effect is the base of video effects.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "ffgl/frame_clock.h"
#include "ffgl/params.h"
#include "ffgl/screen_quad.h"
#include "ffgl/shader.h"

#include <memory>
#include <string>
#include <vector>

class CFFGLPlugin {
public:
    CFFGLPlugin() = default;
    virtual ~CFFGLPlugin() = default;
    CFFGLPlugin(const CFFGLPlugin&) = delete;
    CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;

    // GL lifecycle. InitGL runs with the instance's context current; a failure leaves
    // nothing behind once DeInitGL has run.
    virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
    virtual FFResult DeInitGL() = 0;
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) = 0;

    // Parameters by index. Indices out of range and values that are not finite numbers
    // answer FF_FAIL.
    virtual FFResult SetFloatParameter(unsigned index, float value);
    virtual float GetFloatParameter(unsigned index) const;
    virtual FFResult SetTextParameter(unsigned index, const char* value);
    virtual const char* GetParameterDisplay(unsigned index);

    virtual FFResult GetInputStatus(unsigned inputIndex) const;
    virtual FFResult SetTime(double hostTime);
    // Values that are not finite numbers answer FF_FAIL and are not stored.
    virtual FFResult SetBeatInfo(float bpm, float barPhase);
    virtual void SetHostInfo(const char* name, const char* version);
    virtual void SetSampleRate(FFUInt32 sampleRate);
    virtual FFResult Resize(const FFGLViewportStruct* viewport);

    unsigned GetParamCount() const { return unsigned(params_.size()); }
    ffglqs::Param* GetParamAt(unsigned index) const {
        return index < params_.size() ? params_[index].get() : nullptr;
    }
    FFUInt32 GetMinInputs() const { return minInputs_; }
    FFUInt32 GetMaxInputs() const { return maxInputs_; }

    double GetHostTime() const { return hostTime_; }
    float GetBpm() const { return bpm_; }
    float GetBarPhase() const { return barPhase_; }
    const FFGLViewportStruct& GetViewport() const { return currentViewport_; }

protected:
    void SetMinInputs(FFUInt32 n) { minInputs_ = n; }
    void SetMaxInputs(FFUInt32 n) { maxInputs_ = n; }

    std::vector<std::shared_ptr<ffglqs::Param>> params_;
    FFGLViewportStruct currentViewport_{0, 0, 0, 0};
    double hostTime_ = 0.0;
    float bpm_ = 120.f;
    float barPhase_ = 0.f;
    std::string hostName_;
    std::string hostVersion_;
    FFUInt32 sampleRate_ = 0;

private:
    FFUInt32 minInputs_ = 0;
    FFUInt32 maxInputs_ = 0;
};

namespace ffglqs {

class Plugin : public CFFGLPlugin {
public:
    Plugin() = default;
    ~Plugin() override = default;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

    // Hooks, called in this order over an instance's life: Init once the main program and
    // the quad exist; Update and Render once per frame; Clean at GL de-initialisation.
    virtual FFResult Init() { return FF_SUCCESS; }
    virtual void Update() {}
    virtual FFResult Render(ProcessOpenGLStruct* frame) { return FF_SUCCESS; }
    virtual void Clean() {}

    // The parameter named exactly so (case-sensitive, whole name), or null.
    Param* GetParam(const char* name) const;

    // The standard uniforms and every parameter uniform, on the bound program.
    void SendDefaultUniforms(ffglex::FFGLShader& shader);
    void SendParams(ffglex::FFGLShader& shader);
    // True for effects that choose the program that draws each frame and send it these
    // uniforms themselves; otherwise they go to `shader` before Update and Render.
    virtual bool SendsFrameUniformsItself() const { return false; }

    // Fragment header, one uniform line per parameter in index order, then the code.
    std::string CreateFragmentShader(const std::string& code) const;

    int GetFrameCount() const { return frame_; }
    const FrameClock& GetClock() const { return clock_; }

protected:
    void AddParam(std::shared_ptr<Param> param) { params_.push_back(std::move(param)); }
    void SetParamDisplayName(unsigned index, std::string displayName);
    void SetParamGroup(unsigned index, std::string group);
    void SetFragmentShader(std::string code) { fragmentShaderCode_ = std::move(code); }
    const std::string& GetFragmentShaderCode() const { return fragmentShaderCode_; }

    ffglex::FFGLShader shader;
    ffglex::FFGLScreenQuad quad;

private:
    std::string fragmentShaderCode_;
    FrameClock clock_;
    int frame_ = 0;
};

class Effect : public Plugin {
public:
    // Effects take one input. Top-left texture orientation is not supported.
    explicit Effect(bool supportTopLeft = false) {
        SetMinInputs(1);
        SetMaxInputs(1);
        (void)supportTopLeft;
    }
};

}  // namespace ffglqs
