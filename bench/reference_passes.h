// The yardsticks the plugin is measured against, and the moving clip it is fed.
//
// - Copy: one texture read per pixel, the physical limit of any one-pass effect (the
//   plugin's own blit shader).
// - Bare grade: the plugin's colour formula (two-tone grade, contrast, saturation and the
//   dry/wet mix at the plugin's default values) in one pass with one read per pixel and
//   no framework around it: what a user would pick instead.
// - Clip: a lit, textured figure on a transparent background that swings left and right
//   and bobs, so that motion, reveal, physics and debris all have work to do.
#pragma once

#include "ffgl/screen_quad.h"
#include "ffgl/shader.h"

namespace bench {

class ReferencePasses {
public:
    // Compiles the three programs and makes the quad; false on failure.
    bool Initialise();
    void Release();

    // Draw into the bound framebuffer over the current viewport.
    void Copy(GLuint input);
    void BareGrade(GLuint input);
    // The clip's picture at `seconds` into the bound framebuffer.
    void Clip(double seconds);

private:
    void Draw(GLuint input) const;

    ffglex::FFGLShader copy_;
    ffglex::FFGLShader grade_;
    ffglex::FFGLShader clip_;
    ffglex::FFGLScreenQuad quad_;
};

}  // namespace bench
