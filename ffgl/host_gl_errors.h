// Keeps the host's pending GL errors apart from the plugin's own over one host request.
//
// A host may call with an error of its own still pending; that one is the host's to read.
// Errors that the plugin's calls raise (a texture that could not be allocated answers
// GL_OUT_OF_MEMORY, for example) are the plugin's: it has handled them by the time the
// request returns, and must not leave them for the host to mistake for its own.
#pragma once

#include "platform/gl_api.h"

namespace ffglex {

class ScopedHostGLErrors {
public:
    // Takes the host's pending errors aside.
    ScopedHostGLErrors();
    // Drops every error raised since, then raises the host's errors again.
    ~ScopedHostGLErrors();
    ScopedHostGLErrors(const ScopedHostGLErrors&) = delete;
    ScopedHostGLErrors& operator=(const ScopedHostGLErrors&) = delete;

private:
    static constexpr int kMaxErrors = 4;  // a context holds at most one flag per error kind
    GLenum hostErrors_[kMaxErrors] = {};
    int count_ = 0;
};

}  // namespace ffglex
