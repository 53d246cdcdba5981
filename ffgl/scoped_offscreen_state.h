// Per-fragment state for drawing into the plugin's own targets.
//
// Compositing hosts often call with premultiplied blending, a scissor box or a colour mask
// still on. Offscreen passes must overwrite their targets exactly, whatever the host left:
// blending would accumulate into the fields, a scissor box would clip them to the host's
// rectangle, a colour mask would leave channels unwritten. This scope turns off every
// per-fragment test and operation that changes what a pass writes, opens the colour mask
// and, on Restore() or scope exit, gives the host back exactly the values it had. Blending
// and the colour mask are per draw buffer; passes draw into buffers 0 … 3 only (the physics
// pass writes two targets in one draw, the layered debris render four layers), so only
// their values are touched. The final draw into the host's framebuffer runs outside this
// scope, with the host's state.
#pragma once

#include "platform/gl_api.h"

#include <cstddef>

namespace ffglex {

class ScopedOffscreenState {
public:
    ScopedOffscreenState() {
        for (std::size_t i = 0; i < kCapCount; ++i) {
            capWasOn_[i] = glIsEnabled(kCaps[i]);
            if (capWasOn_[i]) glDisable(kCaps[i]);
        }
        for (GLuint b = 0; b < kDrawBuffers; ++b) {
            blendWasOn_[b] = glIsEnabledi(GL_BLEND, b);
            if (blendWasOn_[b]) glDisablei(GL_BLEND, b);
            GLboolean* mask = colourMask_[b];
            glGetBooleani_v(GL_COLOR_WRITEMASK, b, mask);
            maskWasPartial_[b] = !(mask[0] && mask[1] && mask[2] && mask[3]);
            if (maskWasPartial_[b]) glColorMaski(b, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
    }
    ~ScopedOffscreenState() { Restore(); }
    ScopedOffscreenState(const ScopedOffscreenState&) = delete;
    ScopedOffscreenState& operator=(const ScopedOffscreenState&) = delete;

    // Gives the host's values back now; later calls and the destructor do nothing.
    void Restore() {
        if (restored_) return;
        restored_ = true;
        for (std::size_t i = 0; i < kCapCount; ++i)
            if (capWasOn_[i]) glEnable(kCaps[i]);
        for (GLuint b = 0; b < kDrawBuffers; ++b) {
            if (blendWasOn_[b]) glEnablei(GL_BLEND, b);
            const GLboolean* mask = colourMask_[b];
            if (maskWasPartial_[b]) glColorMaski(b, mask[0], mask[1], mask[2], mask[3]);
        }
    }

private:
    // Whole-context switches that change or drop what a screen-quad pass writes.
    static constexpr GLenum kCaps[] = {GL_SCISSOR_TEST,  GL_DEPTH_TEST,        GL_STENCIL_TEST,
                                       GL_CULL_FACE,     GL_COLOR_LOGIC_OP,    GL_RASTERIZER_DISCARD};
    static constexpr std::size_t kCapCount = sizeof(kCaps) / sizeof(kCaps[0]);

    GLboolean capWasOn_[kCapCount] = {};
    // Every GL 4.1 implementation has at least eight draw buffers.
    static constexpr GLuint kDrawBuffers = 4;
    GLboolean blendWasOn_[kDrawBuffers] = {};
    GLboolean colourMask_[kDrawBuffers][4] = {};
    bool maskWasPartial_[kDrawBuffers] = {};
    bool restored_ = false;
};

}  // namespace ffglex
