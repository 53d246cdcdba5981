// Two render targets of one size and an index naming the current one. A pass reads the
// current target, writes the other and then flips the index.
#pragma once

#include "ffgl/fbo.h"

namespace fields {

class PingPongTargets {
public:
    // Releases both targets and makes them again at w × h. When a target cannot be made,
    // both are released and the answer is false. The index is kept.
    bool Allocate(int width, int height, GLenum internalFormat);
    void Release();

    bool HasTargets() const { return targets_[0].GetGLID() != 0 && targets_[1].GetGLID() != 0; }
    const ffglex::FFGLFBO& Current() const { return targets_[index_]; }
    const ffglex::FFGLFBO& Other() const { return targets_[1 - index_]; }
    // Member i (0 or 1), whichever is current: for framebuffers made once per member.
    const ffglex::FFGLFBO& Member(int i) const { return targets_[i & 1]; }
    void Flip() { index_ = 1 - index_; }
    int Index() const { return index_; }

private:
    ffglex::FFGLFBO targets_[2];
    int index_ = 0;
};

}  // namespace fields
