/*
 * Feeds the debris render shader and draws it as one quad. Compile or Start builds program_; Run
 * then settles the viewport, binds the program, sends the frame's values and the material row,
 * binds the six textures and draws. Uniforms go to the bound program, so the binding has to come
 * before SetFrameUniforms. The scoped objects hold their bindings until Run returns, which is
 * after the draw.
 */
#include "debris/debris_render_pass.h"

#include "debris/debris_render_fs.h"
#include "ffgl/frame_gl_state.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"

#include <cmath>

namespace debris {

namespace {

// The frame's shape when the caller has none to give: the pipeline's 16:9 default.
constexpr float kFallbackAspect = 1.7778f;

}  // namespace

float UsableAspect(float aspect) { return std::isfinite(aspect) && aspect > 0.f ? aspect : kFallbackAspect; }
// Zero passes here, unlike in UsableAspect, because the shader multiplies by these times and does
// not divide by them.
float UsableTime(float seconds) { return std::isfinite(seconds) && seconds >= 0.f ? seconds : 0.f; }

void SetFrameUniforms(ffglex::FFGLShader& program, const RenderInputs& inputs) {
    program.Set("fxTex", 0);
    program.Set("atlasTex", 1);
    program.Set("s0Tex", 2);
    program.Set("s1Tex", 3);
    program.Set("s2Tex", 4);
    program.Set("s3Tex", 5);
    program.Set("aspect", UsableAspect(inputs.aspect));
    program.Set("ptime", UsableTime(inputs.ptime));
    program.Set("lastDt", UsableTime(inputs.lastDt));
}

bool RenderPass::Compile(const char* text) {
    // A program that is already built is kept, so a different text passed later has no effect
    // until Release.
    if (program_.IsReady()) return true;
    return fields::CompilePassProgram(
        program_, text ? text : kDebrisRenderFS,
        {"fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex", "aspect", "ptime", "lastDt", "mLife", "mStretch",
         "mExpand", "mTwinkle", "mAdditive", "mQuant", "mFlutA", "mFlutW", "mShape", "viewOrigin", "viewSize"});
}

ffglex::BuildState RenderPass::Start(const char* text) {
    bool failed = false;
    return fields::StartPassProgram(program_, text ? text : kDebrisRenderFS, failed);
}

void RenderPass::Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, const MaterialRow& row,
                     const GLint* viewport) {
    if (!program_.IsReady()) return;
    // Inside a request the viewport GL holds is known (asking GL would wait for the driver);
    // tests and tools drawing outside one have nothing else to ask.
    GLint current[4] = {0, 0, 0, 0};
    if (!viewport) {
        if (const ffglex::FrameGLState* state = ffglex::FrameGLState::Current()) {
            viewport = state->Viewport();
        } else {
            glGetIntegerv(GL_VIEWPORT, current);
            viewport = current;
        }
    }
    // The shader divides the fragment position by the viewport size, so an empty viewport must not
    // get as far as the draw.
    if (viewport[2] <= 0 || viewport[3] <= 0) return;
    ffglex::ScopedShaderBinding program(program_.GetGLID());
    SetFrameUniforms(program_, inputs);
    program_.Set("viewOrigin", float(viewport[0]), float(viewport[1]));
    program_.Set("viewSize", float(viewport[2]), float(viewport[3]));
    program_.Set("mLife", row.mLife);
    program_.Set("mStretch", row.mStretch);
    program_.Set("mExpand", row.mExpand);
    program_.Set("mTwinkle", row.mTwinkle);
    program_.Set("mAdditive", row.mAdditive);
    program_.Set("mQuant", row.mQuant);
    program_.Set("mFlutA", row.mFlutA);
    program_.Set("mFlutW", row.mFlutW);
    program_.Set("mShape", row.mShape);
    // The place in this list is the texture unit, so the order must match the units in
    // SetFrameUniforms: the atlas is second and is read from unit 1.
    fields::ScopedPassTextures textures{inputs.picture,  inputs.atlas,    inputs.state[0],
                                        inputs.state[1], inputs.state[2], inputs.state[3]};
    quad.Draw();
}

}  // namespace debris
