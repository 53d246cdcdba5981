// Per-fragment state for drawing into the plugin's own targets.
//
// Compositing hosts often call with premultiplied blending, a scissor box or a colour mask
// still on. Offscreen passes must overwrite their targets exactly, whatever the host left:
// blending would accumulate into the fields, a scissor box would clip them to the host's
// rectangle, a colour mask would leave channels unwritten. This scope puts the offscreen
// state of the request's FrameGLState (ffgl/frame_gl_state.h: scissor test, culling, logic
// operation and rasterizer discard off; blending off and every channel written on draw
// buffers 0 … drawBuffers−1) and, on Restore() or scope exit, gives the host its values
// back when the state was the host's before. Within a request the host's values are read
// once, when first needed, and nested scopes change nothing that is already set; outside a
// request the scope reads and gives back what it changes by itself. A pass that writes
// more than one draw buffer says how many (the physics pass two, the layered debris render
// up to four). The final draw into the host's framebuffer runs outside this scope, with
// the host's state.
#pragma once

#include "ffgl/frame_gl_state.h"

#include <optional>

namespace ffglex {

class ScopedOffscreenState {
public:
    explicit ScopedOffscreenState(int drawBuffers = 1) : frame_(FrameGLState::Current()) {
        if (!frame_) frame_ = &own_.emplace(FrameGLState::Scope::kPrivate);
        wasOffscreen_ = frame_->IsOffscreen();
        frame_->Offscreen(drawBuffers);
    }
    ~ScopedOffscreenState() { Restore(); }
    ScopedOffscreenState(const ScopedOffscreenState&) = delete;
    ScopedOffscreenState& operator=(const ScopedOffscreenState&) = delete;

    // Gives the host's values back now (unless an enclosing scope keeps the offscreen
    // state); later calls and the destructor do nothing.
    void Restore() {
        if (restored_) return;
        restored_ = true;
        if (!wasOffscreen_) frame_->ToHost();
    }

private:
    FrameGLState* frame_;
    std::optional<FrameGLState> own_;
    bool wasOffscreen_ = false;
    bool restored_ = false;
};

}  // namespace ffglex
