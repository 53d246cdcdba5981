#include "ffgl/fbo.h"

namespace ffglex {

namespace {

// A size GL would refuse with GL_INVALID_VALUE is refused here instead, so that no error of
// ours waits in the host's error queue.
bool FitsTextureLimit(GLuint width, GLuint height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return maxSize > 0 && width <= GLuint(maxSize) && height <= GLuint(maxSize);
}

// The texture image is missing when the driver could not make it (out of memory). That
// call raised an error; take it out of the queue so the host does not find it after the
// frame. A host error still pending from before is taken with it: the queue cannot tell
// the two apart, and one lost report of the host's beats one false report of its own.
bool ImageWasMade(GLuint width) {
    GLint madeWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    if (madeWidth == GLint(width)) return true;
    // Bounded: a lost context may answer an error forever.
    for (int drained = 0; drained < 8; ++drained)
        if (glGetError() == GL_NO_ERROR) break;
    return false;
}

}  // namespace

bool FFGLFBO::Initialise(GLuint width, GLuint height, GLenum internalFormat) {
    if (fbo_ != 0 || width == 0 || height == 0) return false;
    if (!FitsTextureLimit(width, height)) return false;
    GLint previousDraw = 0, previousRead = 0, previousTexture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    const bool integer = internalFormat == GL_RGBA32UI;
    const GLenum type = internalFormat == GL_RGBA8 || internalFormat == GL_R8 ? GL_UNSIGNED_BYTE : integer ? GL_UNSIGNED_INT : GL_FLOAT;
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), GLsizei(width), GLsizei(height), 0,
                 integer ? GL_RGBA_INTEGER : GL_RGBA, type, nullptr);
    if (!ImageWasMade(width)) {
        glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
        glDeleteTextures(1, &texture_);
        texture_ = 0;
        return false;
    }
    const GLint filter = integer ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));

    if (!complete) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    format_ = internalFormat;
    return true;
}

void FFGLFBO::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
    fbo_ = texture_ = 0;
    width_ = height_ = 0;
    format_ = 0;
}

FFGLTextureStruct FFGLFBO::GetTextureInfo() const {
    FFGLTextureStruct t{};
    t.Width = t.HardwareWidth = width_;
    t.Height = t.HardwareHeight = height_;
    t.Handle = texture_;
    return t;
}

}  // namespace ffglex
