// Blending for an offscreen pass that accumulates into its own targets (the layered debris
// render), inside a ScopedOffscreenState.
//
// Turns blending on for draw buffers 0 … 3 with one function and equation for all of them
// and, on scope exit, gives back each buffer's switch and the function and equation that
// were set before (the values GL reports for draw buffer 0, which the non-indexed setters
// gave every buffer).
#pragma once

#include "platform/gl_api.h"

namespace ffglex {

class ScopedBlending {
public:
    ScopedBlending(GLenum source, GLenum destination, GLenum equation) {
        for (GLuint b = 0; b < kBuffers; ++b) wasOn_[b] = glIsEnabledi(GL_BLEND, b);
        glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb_);
        glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb_);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha_);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha_);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb_);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha_);
        for (GLuint b = 0; b < kBuffers; ++b) glEnablei(GL_BLEND, b);
        Use(source, destination, equation);
    }
    ~ScopedBlending() {
        glBlendFuncSeparate(GLenum(srcRgb_), GLenum(dstRgb_), GLenum(srcAlpha_), GLenum(dstAlpha_));
        glBlendEquationSeparate(GLenum(equationRgb_), GLenum(equationAlpha_));
        for (GLuint b = 0; b < kBuffers; ++b)
            if (!wasOn_[b]) glDisablei(GL_BLEND, b);
    }
    ScopedBlending(const ScopedBlending&) = delete;
    ScopedBlending& operator=(const ScopedBlending&) = delete;

    // Another function and equation for the next draws of the scope.
    void Use(GLenum source, GLenum destination, GLenum equation) {
        glBlendFuncSeparate(source, destination, source, destination);
        glBlendEquationSeparate(equation, equation);
    }

private:
    static constexpr GLuint kBuffers = 4;
    GLboolean wasOn_[kBuffers] = {};
    GLint srcRgb_ = GL_ONE, dstRgb_ = GL_ZERO, srcAlpha_ = GL_ONE, dstAlpha_ = GL_ZERO;
    GLint equationRgb_ = GL_FUNC_ADD, equationAlpha_ = GL_FUNC_ADD;
};

}  // namespace ffglex
