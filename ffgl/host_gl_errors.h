// Keeps the host's pending GL errors apart from the plugin's own over one host request,
// and names the plugin's own errors in the debug output.
//
// A host may call with an error of its own still pending; that one is the host's to read.
// Errors that the plugin's calls raise (a texture that could not be allocated answers
// GL_OUT_OF_MEMORY, for example) are the plugin's: it must not leave them for the host to
// mistake for its own, so they are taken out of the queue when the request returns.
//
// They are not dropped without a word: each error of the plugin's own is written once to
// the debug output (platform/debug_output.h) with the request and, for a frame, the stage
// it came from; the same error is never written again. Finding the stage costs a
// glGetError at every stage start, so it is done only in the frame after an error was
// first seen: that frame checks at its stage starts (see MarkStage) and the error, seen
// again, is named with its stage; one that does not come back is named without it. A frame
// without errors of the plugin's own makes no call beyond the two glGetError of the scope.
#pragma once

#include "platform/gl_api.h"

namespace ffglex {

class ScopedHostGLErrors {
public:
    // Takes the host's pending errors aside. `request` names the request in the debug
    // output ("processing a frame"). With nameWaiting, errors of earlier requests still
    // waiting for their stage are named at the end (when an instance is released).
    explicit ScopedHostGLErrors(const char* request = "a host call", bool nameWaiting = false);
    // Takes the plugin's own errors out of the queue (naming the new ones), then raises the
    // host's errors again.
    ~ScopedHostGLErrors();
    ScopedHostGLErrors(const ScopedHostGLErrors&) = delete;
    ScopedHostGLErrors& operator=(const ScopedHostGLErrors&) = delete;

    // Start of the stage `stage` (a name that lives as long as the process) of the current
    // request on this thread. Costs a test of a flag, and a glGetError only in a frame that
    // looks for the stage of an error.
    static void MarkStage(const char* stage);

    // For tests: forget which errors were named, so that they are named again.
    static void ForgetReportedForTesting();

private:
    void Take(GLenum error);

    static constexpr int kMaxErrors = 4;  // a context holds at most one flag per error kind
    GLenum hostErrors_[kMaxErrors] = {};
    int count_ = 0;
    const char* request_;
    const char* stage_ = nullptr;  // the stage running now; null before the first
    bool nameWaiting_ = false;
    bool locating_ = false;        // this request looks for the stage of an earlier error
    ScopedHostGLErrors* previous_ = nullptr;
};

// The GL name of an error code ("GL_INVALID_ENUM"), or "GL error" for one GL 4.1 does not name.
const char* GLErrorName(GLenum error);

}  // namespace ffglex
