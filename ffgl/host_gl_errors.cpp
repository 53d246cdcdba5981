#include "ffgl/host_gl_errors.h"

namespace ffglex {
namespace {

constexpr GLenum kInvalidEnum = 0x0500;
constexpr GLenum kInvalidValue = 0x0501;
constexpr GLenum kInvalidOperation = 0x0502;

// Raises the error again with a call that changes no state. GL_OUT_OF_MEMORY and
// GL_INVALID_FRAMEBUFFER_OPERATION cannot be raised without side effects; those few are
// lost (they are only read by hosts that check errors right after their own calls).
void Raise(GLenum error) {
    switch (error) {
        case kInvalidEnum: glEnable(GLenum(0)); break;                 // no such capability
        case kInvalidValue: glViewport(0, 0, -1, -1); break;           // negative size
        case kInvalidOperation: glBindVertexArray(0xFFFFFFFFu); break;  // a name never generated
        default: break;
    }
}

}  // namespace

ScopedHostGLErrors::ScopedHostGLErrors() {
    for (GLenum e = glGetError(); e != GL_NO_ERROR && count_ < kMaxErrors; e = glGetError()) hostErrors_[count_++] = e;
}

ScopedHostGLErrors::~ScopedHostGLErrors() {
    for (int guard = 0; guard < 16 && glGetError() != GL_NO_ERROR; ++guard) {
    }
    for (int i = 0; i < count_; ++i) Raise(hostErrors_[i]);
}

}  // namespace ffglex
