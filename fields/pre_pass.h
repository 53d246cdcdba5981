// The pre pass: the smooth, expensive part of an effect drawn once per frame with the
// effect's pre variant into the pre target (RGBA16F, or RGBA32F at a fixed size), which
// the main and state passes read as preTex.
//
// Frame pipeline use (stage "pre", when the effect enabled it): Compile(vertex, fragment)
// once (preProgram); each frame Run(size, fixedSize, inputs, renderWidth, renderHeight)
// with the size from PreTargetSize; bind Texture() as preTex only when HasTarget().
// Release() at GL teardown.
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/shader.h"
#include "fields/effect_pass_inputs.h"
#include "fields/service_target_sizes.h"

#include <string>

namespace fields {

class PrePass {
public:
    bool Compile(const std::string& vertexShader, const std::string& fragmentShader);
    bool IsCompiled() const { return program_.IsReady(); }

    // Makes sure the target exists at `size` (RGBA32F when fixedSize, else RGBA16F) and
    // draws the pre variant into it once, with resolution = the render size. A target
    // that cannot be made skips the draw and leaves HasTarget() false. True when drawn.
    bool Run(TargetSize size, bool fixedSize, const EffectPassInputs& inputs, int renderWidth, int renderHeight);

    bool HasTarget() const { return size_.width > 0; }
    TargetSize Size() const { return size_; }
    GLuint Texture() const { return target_.GetTextureID(); }
    GLenum Format() const { return target_.GetInternalFormat(); }

    void Release();

private:
    bool EnsureTarget(TargetSize size, GLenum format);

    ffglex::FFGLShader program_;
    ffglex::FFGLFBO target_;
    TargetSize size_;
};

}  // namespace fields
