#include "fields/mask_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/mask_field_fs.h"
#include "fields/pass_support.h"

namespace fields {

bool MaskField::Compile() {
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

bool MaskField::Run(const FieldFrame& frame, int maskMode, float lumaKey, float amin) {
    if (!HasTargets() || !IsCompiled() || !frame.quad) return false;
    const float texelX = 1.0f / float(frame.width);
    const float texelY = 1.0f / float(frame.height);
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, frame.width, frame.height);

    {  // Mask: input picture -> maskRaw.
        ffglex::ScopedFBOBinding target(maskRaw_.GetGLID());
        ffglex::ScopedShaderBinding program(maskProgram_.GetGLID());
        maskProgram_.Set("inputTexture", 0);
        maskProgram_.Set("maxUV", frame.maxUV[0], frame.maxUV[1]);
        maskProgram_.Set("fieldTexel", texelX, texelY);
        maskProgram_.Set("maskMode", float(maskMode));
        maskProgram_.Set("lumaKey", lumaKey);
        ScopedPassTextures textures{frame.inputTexture};
        frame.quad->Draw();
    }
    {  // Horizontal blur: maskRaw -> maskBlur.
        ffglex::ScopedFBOBinding target(maskBlur_.GetGLID());
        ffglex::ScopedShaderBinding program(blurProgram_.GetGLID());
        blurProgram_.Set("src", 0);
        blurProgram_.Set("dir", texelX, 0.0f);
        blurProgram_.Set("passIndex", 0.0f);
        ScopedPassTextures textures{maskRaw_.GetTextureID()};
        frame.quad->Draw();
    }
    {  // Vertical blur: maskBlur -> maskRaw.
        ffglex::ScopedFBOBinding target(maskRaw_.GetGLID());
        ffglex::ScopedShaderBinding program(blurProgram_.GetGLID());
        blurProgram_.Set("src", 0);
        blurProgram_.Set("dir", 0.0f, texelY);
        blurProgram_.Set("passIndex", 1.0f);
        ScopedPassTextures textures{maskBlur_.GetTextureID()};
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
    field_.Flip();
    warm_.Advance();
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
}

}  // namespace fields
