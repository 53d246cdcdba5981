// Scissor boxes of the plugin's own, through the request's FrameGLState
// (ffgl/frame_gl_state.h), which knows the host's test and box after reading them once.
#pragma once

#include "ffgl/frame_gl_state.h"

#include <algorithm>
#include <optional>

namespace ffglex {

// A draw into the host's framebuffer limited to a rectangle, within whatever scissor box the
// host has set: the scissor test and box are the host's again on scope exit.
class ScopedScissor {
public:
    ScopedScissor() : frame_(FrameGLState::Current()) {
        if (!frame_) frame_ = &own_.emplace(FrameGLState::Scope::kPrivate);
        wasOn_ = frame_->HostScissorOn();
        std::copy(frame_->HostScissorBox(), frame_->HostScissorBox() + 4, box_);
    }
    ~ScopedScissor() { frame_->ClearHostScissorLimit(); }
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;

    // Draws from now on reach only (x, y, w, h), cut to the host's box when its test is on.
    // False when nothing of the rectangle is left.
    bool Limit(GLint x, GLint y, GLint w, GLint h) {
        GLint x0 = x, y0 = y, x1 = x + w, y1 = y + h;
        if (wasOn_) {
            x0 = std::max(x0, box_[0]);
            y0 = std::max(y0, box_[1]);
            x1 = std::min(x1, box_[0] + box_[2]);
            y1 = std::min(y1, box_[1] + box_[3]);
        }
        if (x1 <= x0 || y1 <= y0) return false;
        const GLint box[4] = {x0, y0, x1 - x0, y1 - y0};
        frame_->LimitHostScissor(box);
        return true;
    }

private:
    FrameGLState* frame_;
    std::optional<FrameGLState> own_;
    bool wasOn_ = false;
    GLint box_[4] = {0, 0, 0, 0};
};

// Boxes of an offscreen pass within its own target (inside a ScopedOffscreenState): the
// scissor test is off again on scope exit, and the host's box comes back with its state.
class ScopedPassScissor {
public:
    ScopedPassScissor() : frame_(FrameGLState::Current()) {
        if (!frame_) frame_ = &own_.emplace(FrameGLState::Scope::kPrivate);
    }
    ~ScopedPassScissor() { frame_->SetOffscreenScissor(nullptr); }
    ScopedPassScissor(const ScopedPassScissor&) = delete;
    ScopedPassScissor& operator=(const ScopedPassScissor&) = delete;

    void Box(GLint x, GLint y, GLint w, GLint h) {
        const GLint box[4] = {x, y, w, h};
        frame_->SetOffscreenScissor(box);
    }

private:
    FrameGLState* frame_;
    std::optional<FrameGLState> own_;
};

}  // namespace ffglex
