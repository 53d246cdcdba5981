/*
 * Turns the host picture into a blurred, time-smoothed mask in four draws: the mask into maskRaw_,
 * a horizontal blur into maskBlur_, a vertical blur back into maskRaw_, and the smoothing into the
 * member of field_ that is not being read. Run makes the first draw and hands on to RunFromRaw,
 * which can also be entered directly after another draw has filled maskRaw_. The vertical blur
 * overwrites the raw mask, so maskRaw_ must be filled again before each RunFromRaw. Compile and
 * Allocate have to succeed first.
 */
#include "fields/mask_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/mask_field_fs.h"
#include "fields/pass_support.h"

namespace fields {

bool MaskField::Compile() {
    // Only a shortcut: started here, used once built.
    StartPassProgram(wholeFrameProgram_, kWholeFrameBlurFS, wholeFrameFailed_);
    // The chain stops at the first program that fails and leaves the later ones uncompiled. The
    // whole-frame program has no say in the answer.
    return CompilePassProgram(maskProgram_, kMaskFS,
                              {"inputTexture", "maxUV", "fieldTexel", "maskMode", "lumaKey"}) &&
           CompilePassProgram(blurProgram_, kBlurFS, {"src", "dir", "passIndex"}) &&
           CompilePassProgram(smoothProgram_, kMaskSmoothFS, {"curTex", "prevTex", "amin", "warm"});
}

bool MaskField::IsCompiled() const {
    return maskProgram_.IsReady() && blurProgram_.IsReady() && smoothProgram_.IsReady();
}

bool MaskField::Allocate(int width, int height) {
    ReleaseTargets();
    warm_.Restart();
    if (width <= 0 || height <= 0) return false;
    const bool made = maskRaw_.Initialise(GLuint(width), GLuint(height), GL_RGBA16F) &&
                      maskBlur_.Initialise(GLuint(width), GLuint(height), GL_RGBA16F) &&
                      field_.Allocate(width, height, GL_RGBA16F);
    if (!made) ReleaseTargets();
    return made;
}

bool MaskField::HasTargets() const {
    return maskRaw_.GetGLID() != 0 && maskBlur_.GetGLID() != 0 && field_.HasTargets();
}

bool MaskField::WholeFrameReady() {
    return StartPassProgram(wholeFrameProgram_, kWholeFrameBlurFS, wholeFrameFailed_) == ffglex::BuildState::kReady;
}

bool MaskField::Run(const FieldFrame& frame, int maskMode, float lumaKey, float amin, bool shortcuts) {
    // Cleared ahead of the early return, so a refused run does not keep reporting the blur of the
    // run before.
    wholeFrameBlur_ = false;
    if (!HasTargets() || !IsCompiled() || !frame.quad) return false;
    {  // Mask: input picture -> maskRaw.
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, frame.width, frame.height);
        ffglex::ScopedFBOBinding target(maskRaw_.GetGLID());
        ffglex::ScopedShaderBinding program(maskProgram_.GetGLID());
        maskProgram_.Set("inputTexture", 0);
        maskProgram_.Set("maxUV", frame.maxUV[0], frame.maxUV[1]);
        // One field texel in uv units. At width 480 this is 1/480, and the shader samples a
        // quarter of it, 1/1920, to either side.
        maskProgram_.Set("fieldTexel", 1.0f / float(frame.width), 1.0f / float(frame.height));
        maskProgram_.Set("maskMode", float(maskMode));
        maskProgram_.Set("lumaKey", lumaKey);
        ScopedPassTextures textures{frame.inputTexture};
        frame.quad->Draw();
    }
    return RunFromRaw(frame, maskMode, amin, shortcuts);
}

bool MaskField::RunFromRaw(const FieldFrame& frame, int maskMode, float amin, bool shortcuts) {
    wholeFrameBlur_ = false;
    if (!HasTargets() || !IsCompiled() || !frame.quad) return false;
    const float texelX = 1.0f / float(frame.width);
    const float texelY = 1.0f / float(frame.height);
    // The build is polled only when the mode could use it; until it is ready, the 25-read program
    // does the same work.
    const bool wholeFrame = shortcuts && maskMode >= 2 && WholeFrameReady();
    ffglex::FFGLShader& blur = wholeFrame ? wholeFrameProgram_ : blurProgram_;
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, frame.width, frame.height);
    // Horizontal blur: maskRaw -> maskBlur; vertical blur: maskBlur -> maskRaw.
    const ffglex::FFGLFBO* targets[2] = {&maskBlur_, &maskRaw_};
    // A texture must not be read while it is being drawn to, so the two targets swap roles between
    // the passes.
    const ffglex::FFGLFBO* sources[2] = {&maskRaw_, &maskBlur_};
    for (int pass = 0; pass < 2; ++pass) {
        ffglex::ScopedFBOBinding target(targets[pass]->GetGLID());
        ffglex::ScopedShaderBinding program(blur.GetGLID());
        blur.Set("src", 0);
        if (!wholeFrame) {
            // One texel along the axis of this pass: at width 480, (1/480, 0) for pass 0, then (0,
            // texelY) for pass 1.
            blur.Set("dir", pass == 0 ? texelX : 0.0f, pass == 0 ? 0.0f : texelY);
            blur.Set("passIndex", float(pass));
        }
        ScopedPassTextures textures{sources[pass]->GetTextureID()};
        frame.quad->Draw();
    }
    {  // Smoothing: maskRaw with the current field -> the other field target.
        ffglex::ScopedFBOBinding target(field_.Other().GetGLID());
        ffglex::ScopedShaderBinding program(smoothProgram_.GetGLID());
        smoothProgram_.Set("curTex", 0);
        smoothProgram_.Set("prevTex", 1);
        smoothProgram_.Set("amin", amin);
        smoothProgram_.Set("warm", warm_.Uniform());
        ScopedPassTextures textures{maskRaw_.GetTextureID(), field_.Current().GetTextureID()};
        frame.quad->Draw();
    }
    // Flip and Advance come after the draw, which still needed the old member and the old warm-up
    // value.
    field_.Flip();
    warm_.Advance();
    wholeFrameBlur_ = wholeFrame;
    return true;
}

void MaskField::ReleaseTargets() {
    maskRaw_.Release();
    maskBlur_.Release();
    field_.Release();
}

void MaskField::Release() {
    ReleaseTargets();
    maskProgram_.FreeGLResources();
    blurProgram_.FreeGLResources();
    smoothProgram_.FreeGLResources();
    wholeFrameProgram_.FreeGLResources();
    // Without this, StartPassProgram would answer kFailed at once after a later Compile.
    wholeFrameFailed_ = false;
}

}  // namespace fields
