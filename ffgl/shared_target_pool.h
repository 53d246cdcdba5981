// Process-wide pool of RGBA8 render targets shared between instances.
//
// Instances hold full-picture targets (the scaled main pass, the debris picture) through
// slots. A target holds a picture only from the moment a pass clears and draws it until
// the same frame has read it, and frames of different instances never interleave on the
// render thread, so every instance in one GL context can use one target per size.
// Entries are keyed by the GL context that made them and are never shared across
// contexts. The pool has no lock: it is only touched on the render thread.
#pragma once

#include "ffgl/fbo.h"

#include <cstddef>

namespace ffglex {

struct SharedTarget {
    const void* context = nullptr;
    int width = 0;
    int height = 0;
    GLenum format = GL_RGBA8;
    int references = 0;
    FFGLFBO target;
};

// An instance's hold on a shared target; empty (null) when it holds none.
using SharedTargetSlot = SharedTarget*;

// Makes the slot hold a live w × h target of the current context. False (slot empty)
// when no target could be made.
bool acquireSharedTarget(SharedTargetSlot& slot, int width, int height);

// Empties the slot and drops its reference; the last holder frees the target.
void releaseSharedTarget(SharedTargetSlot& slot);

// For tests: the number of entries in the pool.
std::size_t SharedTargetPoolSize();

}  // namespace ffglex
