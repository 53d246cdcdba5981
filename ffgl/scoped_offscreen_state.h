// Per-fragment state for drawing into the plugin's own targets.
//
// Compositing hosts often call with premultiplied blending, a scissor box or a colour mask
// still on. Offscreen passes must overwrite their targets exactly, whatever the host left:
// blending would accumulate into the fields, a scissor box would clip them to the host's
// rectangle, a colour mask would leave channels unwritten. This scope turns off every
// per-fragment test and operation that changes what a pass writes, opens the colour mask
// and, on Restore() or scope exit, gives the host back exactly the values it had. Blending
// and the colour mask are per draw buffer; passes draw into buffer 0 only, so only its
// values are touched. The final draw into the host's framebuffer runs outside this scope,
// with the host's state.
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
        blendWasOn_ = glIsEnabledi(GL_BLEND, 0);
        if (blendWasOn_) glDisablei(GL_BLEND, 0);
        glGetBooleani_v(GL_COLOR_WRITEMASK, 0, colourMask_);
        maskWasPartial_ = !(colourMask_[0] && colourMask_[1] && colourMask_[2] && colourMask_[3]);
        if (maskWasPartial_) glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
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
        if (blendWasOn_) glEnablei(GL_BLEND, 0);
        if (maskWasPartial_) glColorMaski(0, colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
    }

private:
    // Whole-context switches that change or drop what a screen-quad pass writes.
    static constexpr GLenum kCaps[] = {GL_SCISSOR_TEST,  GL_DEPTH_TEST,        GL_STENCIL_TEST,
                                       GL_CULL_FACE,     GL_COLOR_LOGIC_OP,    GL_RASTERIZER_DISCARD};
    static constexpr std::size_t kCapCount = sizeof(kCaps) / sizeof(kCaps[0]);

    GLboolean capWasOn_[kCapCount] = {};
    GLboolean blendWasOn_ = GL_FALSE;
    GLboolean colourMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    bool maskWasPartial_ = false;
    bool restored_ = false;
};

}  // namespace ffglex
