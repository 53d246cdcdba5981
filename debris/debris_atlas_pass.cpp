/*
 * Redraws the debris atlas with one quad, reading the current atlas member and writing the other,
 * so the pass never samples the texture it renders to. Run does not swap the members itself, and
 * does nothing while the program is not ready or the targets do not exist.
 */
#include "debris/debris_atlas_pass.h"

#include "debris/debris_atlas_fs.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"

namespace debris {

bool AtlasPass::Compile() {
    return fields::CompilePassProgram(program_, kDebrisAtlasFS, {"fxTex", "prevAtlas", "s0Tex", "s2Tex", "aspect"});
}

ffglex::BuildState AtlasPass::Start() {
    bool failed = false;
    return fields::StartPassProgram(program_, kDebrisAtlasFS, failed);
}

void AtlasPass::Run(const ffglex::FFGLScreenQuad& quad, const StateTargets& state, GLuint picture, float aspect) {
    if (!IsReady() || !state.Exist()) return;
    ffglex::ScopedViewport keepViewport;
    ffglex::ScopedFBOBinding bindTarget(state.AtlasFramebufferOther());
    ffglex::SetViewport(0, 0, kAtlasWidth, kAtlasHeight);
    ffglex::ScopedShaderBinding bindProgram(program_.GetGLID());
    // The order here is the texture unit order, so it must match the sampler numbers set below.
    fields::ScopedPassTextures textures{picture, state.AtlasTexture(), state.StateTextureOther(0),
                                        state.StateTextureOther(2)};
    program_.Set("fxTex", 0);
    program_.Set("prevAtlas", 1);
    program_.Set("s0Tex", 2);
    program_.Set("s2Tex", 3);
    program_.Set("aspect", aspect);
    quad.Draw();
}

}  // namespace debris
