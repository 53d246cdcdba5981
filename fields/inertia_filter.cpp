/*
 * Averages the physics field's displacement into one float target with a single quad draw, leaving
 * the caller's viewport and bindings to the scoped objects.
 */
#include "fields/inertia_filter.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/inertia_filter_fs.h"
#include "fields/pass_support.h"

namespace fields {

bool InertiaFilter::Compile() { return CompilePassProgram(program_, kInertiaFS, {"physTex", "aspYX"}); }

bool InertiaFilter::Allocate(int width, int height) {
    // The old target is given up before the size is checked, so a width or height of 0 or less
    // leaves none.
    target_.Release();
    if (width <= 0 || height <= 0) return false;
    return target_.Initialise(GLuint(width), GLuint(height), GL_RGBA16F);
}

bool InertiaFilter::Run(const ffglex::FFGLScreenQuad& quad, GLuint physTex, float aspYX) {
    if (!HasTarget() || !IsCompiled()) return false;
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, GLsizei(target_.GetWidth()), GLsizei(target_.GetHeight()));
    ffglex::ScopedFBOBinding binding(target_.GetGLID());
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    program_.Set("physTex", 0);
    // At 1920 × 1080 aspYX is 0.5625: the outermost radius, 0.04 of the height, is 43.2 pixels,
    // and 0.04 × 0.5625 of the width is 43.2 too.
    program_.Set("aspYX", aspYX);
    ScopedPassTextures textures{physTex};
    quad.Draw();
    return true;
}

void InertiaFilter::Release() {
    target_.Release();
    program_.FreeGLResources();
}

}  // namespace fields
