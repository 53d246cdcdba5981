/*
 * Draws an effect's pre variant into one target that is kept between frames and remade only when
 * its size or format changes. The target is settled first, then program and quad are checked, and
 * only then do viewport and bindings change.
 */
#include "fields/pre_pass.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/scoped_unit_textures.h"

namespace fields {

bool PrePass::Compile(const std::string& vertexShader, const std::string& fragmentShader) {
    return program_.Compile(vertexShader, fragmentShader);
}

bool PrePass::EnsureTarget(TargetSize size, GLenum format) {
    // The format counts too: switching fixedSize at an unchanged size still needs a new texture.
    if (size == size_ && target_.GetGLID() != 0 && target_.GetInternalFormat() == format) return true;
    target_.Release();
    const bool ok = size.width > 0 && size.height > 0 &&
                    target_.Initialise(GLuint(size.width), GLuint(size.height), format);
    // The empty size makes HasTarget() false and differs from any usable request, so the next Run
    // tries again.
    size_ = ok ? size : TargetSize{};
    return ok;
}

bool PrePass::Run(TargetSize size, bool fixedSize, const EffectPassInputs& inputs, int renderWidth,
                  int renderHeight) {
    if (!EnsureTarget(size, fixedSize ? GL_RGBA32F : GL_RGBA16F)) return false;
    if (!IsCompiled() || !inputs.quad) return false;
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, size_.width, size_.height);
    ffglex::ScopedFBOBinding binding(target_.GetGLID());
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    ScopedUnitTextures units;
    BindEffectPassInputs(program_, inputs, units);
    program_.Set("resolution", float(renderWidth), float(renderHeight));
    // Unlike resolution, this follows the target: 480 × 270 gives 1/480 and 1/270.
    program_.Set("preTexel", 1.f / float(size_.width), 1.f / float(size_.height));
    inputs.quad->Draw();
    return true;
}

void PrePass::Release() {
    target_.Release();
    size_ = TargetSize{};
    program_.FreeGLResources();
}

}  // namespace fields
