// Blending for an offscreen pass that accumulates into its own targets (the layered debris
// render), inside a ScopedOffscreenState.
//
// Turns blending on for draw buffers 0 … drawBuffers−1 with one function and equation for
// all of them and, on scope exit, off again; the function and equation the host had set
// (the values GL reports for draw buffer 0, which the non-indexed setters gave every
// buffer) come back with the host's state (FrameGLState::ToHost), read once per request.
#pragma once

#include "ffgl/frame_gl_state.h"

#include <optional>

namespace ffglex {

class ScopedBlending {
public:
    ScopedBlending(GLenum source, GLenum destination, GLenum equation,
                   int drawBuffers = FrameGLState::kMaxDrawBuffers)
        : frame_(FrameGLState::Current()), drawBuffers_(drawBuffers) {
        if (!frame_) frame_ = &own_.emplace(FrameGLState::Scope::kPrivate);
        Use(source, destination, equation);
    }
    ~ScopedBlending() { frame_->EndBlending(); }
    ScopedBlending(const ScopedBlending&) = delete;
    ScopedBlending& operator=(const ScopedBlending&) = delete;

    // Another function and equation for the next draws of the scope.
    void Use(GLenum source, GLenum destination, GLenum equation) {
        frame_->Blending(source, destination, equation, drawBuffers_);
    }

private:
    FrameGLState* frame_;
    std::optional<FrameGLState> own_;
    int drawBuffers_;
};

}  // namespace ffglex
