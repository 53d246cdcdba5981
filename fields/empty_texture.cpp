/*
 * Makes a single transparent texel on the first Get and hands out the same texture until Release,
 * after which the next Get makes a new one.
 */
#include "fields/empty_texture.h"

namespace fields {

GLuint EmptyTexture::Get() {
    if (texture_ != 0) return texture_;
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    const unsigned char transparentBlack[4] = {0, 0, 0, 0};
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, transparentBlack);
    GLint madeWidth = 0;
    // The level's width tells whether storage was really made; anything but 1 deletes the name
    // again, so Get returns 0 and a later call retries.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    // Out of memory even for one texel: the host request's error guard takes the error.
    if (madeWidth != 1) Release();
    return texture_;
}

void EmptyTexture::Release() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    texture_ = 0;
}

}  // namespace fields
