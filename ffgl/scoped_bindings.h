// Scoped GL bindings: each restores on scope exit what the frame pipeline promises the
// host. The framebuffer binding brings back the previous framebuffers; the unit, program
// and texture bindings return to unit 0, program 0 and texture 0.
//
// Within a host request (ffgl/frame_gl_state.h) the framebuffer and viewport scopes ask GL
// nothing: the request read the host's values once, and knows the rest.
#pragma once

#include "ffgl/frame_gl_state.h"
#include "platform/gl_api.h"

namespace ffglex {

// Within a request: binds the draw framebuffer only (the plugin reads from no framebuffer,
// so the host's read framebuffer stays bound) and brings back the one bound before, which
// the request knows. Outside one: binds both and brings back both, as GL reports them.
class ScopedFBOBinding {
public:
    explicit ScopedFBOBinding(GLuint fbo) : frame_(FrameGLState::Current()) {
        if (frame_) {
            previousDraw_ = GLint(frame_->BindDrawFramebuffer(fbo));
            return;
        }
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    ~ScopedFBOBinding() {
        if (frame_) {
            frame_->BindDrawFramebuffer(GLuint(previousDraw_));
            return;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead_));
    }
    ScopedFBOBinding(const ScopedFBOBinding&) = delete;
    ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

private:
    FrameGLState* frame_;
    GLint previousDraw_ = 0;
    GLint previousRead_ = 0;
};

class ScopedSamplerActivation {
public:
    explicit ScopedSamplerActivation(GLuint unit) { glActiveTexture(GL_TEXTURE0 + unit); }
    ~ScopedSamplerActivation() { glActiveTexture(GL_TEXTURE0); }
    ScopedSamplerActivation(const ScopedSamplerActivation&) = delete;
    ScopedSamplerActivation& operator=(const ScopedSamplerActivation&) = delete;
};

class ScopedShaderBinding {
public:
    explicit ScopedShaderBinding(GLuint program) { glUseProgram(program); }
    ~ScopedShaderBinding() { glUseProgram(0); }
    ScopedShaderBinding(const ScopedShaderBinding&) = delete;
    ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;
};

class Scoped2DTextureBinding {
public:
    explicit Scoped2DTextureBinding(GLuint texture) { glBindTexture(GL_TEXTURE_2D, texture); }
    ~Scoped2DTextureBinding() { glBindTexture(GL_TEXTURE_2D, 0); }
    Scoped2DTextureBinding(const Scoped2DTextureBinding&) = delete;
    Scoped2DTextureBinding& operator=(const Scoped2DTextureBinding&) = delete;
};

// Saves the viewport and puts it back on scope exit. Within a request the request's state
// knows the viewport (every viewport the plugin sets goes through ffglex::SetViewport), so
// nothing is asked of GL and a scope nested in another gives back the outer one's viewport.
class ScopedViewport {
public:
    ScopedViewport() {
        if (const FrameGLState* frame = FrameGLState::Current()) {
            for (int i = 0; i < 4; ++i) saved_[i] = frame->Viewport()[i];
            return;
        }
        glGetIntegerv(GL_VIEWPORT, saved_);
    }
    ~ScopedViewport() { SetViewport(saved_[0], saved_[1], saved_[2], saved_[3]); }
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    GLint saved_[4] = {0, 0, 0, 0};
};

}  // namespace ffglex
