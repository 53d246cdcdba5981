/*
 * Draws the input picture into one of two targets while sampling the other, which holds the last
 * result, so that alpha can ease from frame to frame. Allocate makes and clears the pair, and each
 * Run writes the Other member and then flips, which leaves the new picture as Current and the one
 * before as Other.
 */
#include "fields/edge_stabilisation.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/edge_stabilisation_fs.h"
#include "fields/pass_support.h"

namespace fields {

bool EdgeStabilisation::Compile() {
    return CompilePassProgram(program_, kStabFS, {"inputTexture", "prevTex", "amin", "warm"});
}

bool EdgeStabilisation::Allocate(int width, int height) {
    width_ = width;
    height_ = height;
    warm_.Restart();
    if (!targets_.Allocate(width, height, GL_RGBA8)) return false;
    // Where the input's alpha has almost vanished the pass takes the previous colour, warm
    // or not, so the previous member must hold something defined from the start.
    ClearTarget(targets_.Current());
    ClearTarget(targets_.Other());
    return true;
}

bool EdgeStabilisation::Run(const ffglex::FFGLScreenQuad& quad, GLuint hostInputTexture, float amin) {
    if (!HasTargets() || !IsCompiled()) return false;
    const ffglex::FFGLFBO& target = targets_.Other();
    {
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, GLsizei(target.GetWidth()), GLsizei(target.GetHeight()));
        ffglex::ScopedFBOBinding binding(target.GetGLID());
        ffglex::ScopedShaderBinding program(program_.GetGLID());
        program_.Set("inputTexture", 0);
        program_.Set("prevTex", 1);
        program_.Set("amin", amin);
        // Set before Advance counts this frame: at 0.5 or below the shader takes the input's alpha
        // outright instead of easing from the previous one.
        program_.Set("warm", warm_.Uniform());
        ScopedPassTextures textures{hostInputTexture, targets_.Current().GetTextureID()};
        quad.Draw();
    }
    // Flipped only after the draw, so the texture being sampled is never the one being written.
    targets_.Flip();
    warm_.Advance();
    return true;
}

void EdgeStabilisation::ReleaseTargets() {
    targets_.Release();
    width_ = height_ = 0;
}

void EdgeStabilisation::Release() {
    ReleaseTargets();
    program_.FreeGLResources();
}

}  // namespace fields
