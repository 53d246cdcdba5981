// A framebuffer with one colour texture: the render target of every offscreen pass.
//
// The texture is 2D, without mipmaps, clamped to its edges and filtered linearly (integer
// formats, which cannot be filtered, take the nearest texel). The object does no GL work
// in its constructor or destructor; Release deletes what it holds and may be called on an
// empty object. A released target has framebuffer name 0.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "platform/gl_api.h"

namespace ffglex {

class FFGLFBO {
public:
    FFGLFBO() = default;
    FFGLFBO(const FFGLFBO&) = delete;
    FFGLFBO& operator=(const FFGLFBO&) = delete;

    // Makes the framebuffer and its texture (RGBA pixels; unsigned bytes for GL_RGBA8 and GL_R8,
    // unsigned integers for GL_RGBA32UI, floats otherwise). False when the object already
    // holds a framebuffer, when a side is 0 or larger than the driver's largest texture
    // (nothing is made, no GL error), or when the framebuffer is incomplete (everything
    // made is released again). Leaves the framebuffer and texture bindings as they were.
    bool Initialise(GLuint width, GLuint height, GLenum internalFormat = GL_RGBA8);
    void Release();

    GLuint GetGLID() const { return fbo_; }
    GLuint GetTextureID() const { return texture_; }
    GLuint GetWidth() const { return width_; }
    GLuint GetHeight() const { return height_; }
    GLenum GetInternalFormat() const { return format_; }
    FFGLTextureStruct GetTextureInfo() const;

private:
    GLuint fbo_ = 0;
    GLuint texture_ = 0;
    GLuint width_ = 0;
    GLuint height_ = 0;
    GLenum format_ = 0;
};

}  // namespace ffglex
