#include "fields/state_pass.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"
#include "fields/scoped_unit_textures.h"

#include <algorithm>

namespace fields {

namespace {

constexpr float kRestartDt = 1.f / 60.f;
constexpr float kMinDt = 1.f / 240.f;
constexpr float kMaxDt = 1.f / 15.f;

}  // namespace

bool StatePass::Compile(const std::string& vertexShader, const std::string& fragmentShader) {
    return program_.Compile(vertexShader, fragmentShader);
}

bool StatePass::Prepare(TargetSize size, double now) {
    bool fresh = false;
    if (size != size_ || !targets_.HasTargets()) {
        const bool ok = size.width > 0 && size.height > 0 && targets_.Allocate(size.width, size.height, GL_RGBA16F);
        size_ = ok ? size : TargetSize{};
        fresh = ok;
    }

    const double gap = now - lastTime_;
    const bool restart = lastTime_ < 0.0 || gap < 0.0 || gap > kRestartGap || fresh;
    dt_ = restart ? kRestartDt : std::clamp(float(gap), kMinDt, kMaxDt);
    lastTime_ = now;

    if (!HasTargets()) return false;
    if (restart) {
        ClearTarget(targets_.Current());
        ClearTarget(targets_.Other());
        ++restarts_;
    }
    return true;
}

bool StatePass::Run(int iterations, const EffectPassInputs& inputs, GLuint preTexture, TargetSize preSize,
                    int viewportWidth, int viewportHeight) {
    if (!HasTargets() || !IsCompiled() || !inputs.quad) return false;
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, size_.width, size_.height);
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    ScopedUnitTextures units;
    BindEffectPassInputs(program_, inputs, units);
    program_.Set("resolution", float(viewportWidth), float(viewportHeight));
    program_.Set("stateTex", int(kEffectUnitStateTex));
    program_.Set("stateTexel", 1.f / float(size_.width), 1.f / float(size_.height));
    program_.Set("stateDt", dt_);
    // The sampler names its unit even when there is no pre picture, so that it never
    // falls back to unit 0, the input picture; the caller hands in an empty texture then.
    program_.Set("preTex", int(kEffectUnitPreTex));
    units.Bind(kEffectUnitPreTex, preTexture);
    if (preTexture != 0 && preSize.width > 0 && preSize.height > 0)
        program_.Set("preTexel", 1.f / float(preSize.width), 1.f / float(preSize.height));
    // Each iteration reads the member the previous one wrote, so the memory texture is
    // rebound per draw rather than once with the other inputs.
    for (int n = 0; n < iterations; ++n) {
        ffglex::ScopedFBOBinding binding(targets_.Other().GetGLID());
        glActiveTexture(GL_TEXTURE0 + kEffectUnitStateTex);
        glBindTexture(GL_TEXTURE_2D, targets_.Current().GetTextureID());
        program_.Set("stateIter", n);
        inputs.quad->Draw();
        targets_.Flip();
    }
    glActiveTexture(GL_TEXTURE0 + kEffectUnitStateTex);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void StatePass::Release() {
    targets_.Release();
    size_ = TargetSize{};
    lastTime_ = -1.0;
    program_.FreeGLResources();
}

}  // namespace fields
