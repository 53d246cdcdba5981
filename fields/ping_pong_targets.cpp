/*
 * Makes and frees two equal targets as a pair, so that a failure leaves neither.
 */
#include "fields/ping_pong_targets.h"

namespace fields {

bool PingPongTargets::Allocate(int width, int height, GLenum internalFormat) {
    Release();
    if (width <= 0 || height <= 0) return false;
    for (auto& target : targets_) {
        // A failed second member must not leave the first allocated.
        if (!target.Initialise(GLuint(width), GLuint(height), internalFormat)) {
            Release();
            return false;
        }
    }
    return true;
}

void PingPongTargets::Release() {
    targets_[0].Release();
    targets_[1].Release();
}

}  // namespace fields
