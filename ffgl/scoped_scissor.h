// A draw into the host's framebuffer limited to a rectangle, within whatever scissor box the
// host has set: the scissor test and box are the host's again on scope exit.
#pragma once

#include "platform/gl_api.h"

#include <algorithm>

namespace ffglex {

class ScopedScissor {
public:
    ScopedScissor() {
        wasOn_ = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, box_);
    }
    ~ScopedScissor() {
        glScissor(box_[0], box_[1], box_[2], box_[3]);
        if (!wasOn_) glDisable(GL_SCISSOR_TEST);
        else glEnable(GL_SCISSOR_TEST);
    }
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
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        return true;
    }

private:
    GLboolean wasOn_ = GL_FALSE;
    GLint box_[4] = {0, 0, 0, 0};
};

}  // namespace ffglex
