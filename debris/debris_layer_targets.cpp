/*
 * Owns one framebuffer with up to kLayers float textures, plus a separate strip target. Ensure
 * builds them all or leaves nothing behind, and SelectAndClear then prepares the layers for a new
 * drawing.
 */
#include "debris/debris_layer_targets.h"

namespace debris {
namespace {

bool Uses(LayerSet set, int layer) {
    return layer == LayerTargets::kFront || layer == LayerTargets::kBack ? set.body : set.glow;
}

}  // namespace

bool LayerTargets::Ensure(int width, int height, LayerSet set, int stripRows) {
    if (width <= 0 || height <= 0 || stripRows <= 0) return false;
    // The strip's height is compared as well, since it can change alone: going from 8 to 16 rows
    // at the same size rebuilds everything.
    if (fbo_ && width == width_ && height == height_ && set == set_ && strip_.GetGLID() &&
        strip_.GetWidth() == GLuint(width) && strip_.GetHeight() == GLuint(stripRows))
        return true;
    Release();
    // Each layer's texture is made through a target of its own (its checks for sizes the
    // driver refuses and for memory it cannot give), then attached to the shared framebuffer.
    ffglex::FFGLFBO made[kLayers];
    bool ok = strip_.Initialise(GLuint(width), GLuint(stripRows), GL_R16F);
    for (int k = 0; ok && k < kLayers; ++k)
        if (Uses(set, k)) ok = made[k].Initialise(GLuint(width), GLuint(height), GL_RGBA16F);
    if (ok) {
        // Draw and read bindings are saved separately, because binding GL_FRAMEBUFFER below
        // replaces both.
        GLint previousDraw = 0, previousRead = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        for (int k = 0; k < kLayers; ++k)
            if (made[k].GetTextureID())
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(k), GL_TEXTURE_2D,
                                       made[k].GetTextureID(), 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    }
    for (int k = 0; k < kLayers; ++k) {
        // The layer framebuffer keeps the textures; their own framebuffers are not needed.
        if (ok && made[k].GetTextureID()) {
            // From here this object owns the texture and deletes it in Release; deleting a
            // framebuffer does not delete the textures attached to it.
            textures_[k] = made[k].GetTextureID();
            const GLuint own = made[k].GetGLID();
            glDeleteFramebuffers(1, &own);
        } else {
            made[k].Release();
        }
    }
    // Frees the strip and the shared framebuffer, which may exist although a layer failed.
    if (!ok) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    set_ = set;
    return true;
}

// The layer framebuffer must be bound for drawing, since both the buffer selection and the clears
// act on the bound one.
void LayerTargets::SelectAndClear() const {
    GLenum buffers[kLayers];
    // Entry k is either attachment k or GL_NONE, so a layer missing from the set does not shift
    // the shader outputs of the others.
    for (int k = 0; k < kLayers; ++k) buffers[k] = textures_[k] ? GL_COLOR_ATTACHMENT0 + GLenum(k) : GLenum(GL_NONE);
    glDrawBuffers(kLayers, buffers);
    // Layer by layer, leaving the clear colour alone.
    const GLfloat transparent[4] = {0, 0, 0, 0};
    // The index k counts draw buffers, which matches the attachment number thanks to the selection
    // above.
    for (int k = 0; k < kLayers; ++k)
        if (textures_[k]) glClearBufferfv(GL_COLOR, k, transparent);
}

void LayerTargets::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    fbo_ = 0;
    for (GLuint& t : textures_) {
        if (t) glDeleteTextures(1, &t);
        t = 0;
    }
    strip_.Release();
    // Zero sizes match no valid request, so the next Ensure builds afresh.
    width_ = height_ = 0;
    set_ = LayerSet{};
}

}  // namespace debris
