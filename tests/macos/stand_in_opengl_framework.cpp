// A stand-in for the macOS OpenGL framework, for the macOS GL lookup built on Linux
// (test_macos): it exports every function of gl_api.h under its GL name, CGLGetCurrentContext
// with a context the test sets, and functions that a 4.1 core context lacks but the real
// framework exports all the same. The functions do nothing; only their addresses are used.
#include "platform/gl_api.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

// Each stub gets the exact GL name as its symbol; its C++ name must differ, since gl_api.h
// defines the GL names as macros.
#define FX_STAND_IN(ret, name, params) \
    FX_EXPORT void name##_standIn() __asm__(#name); \
    void name##_standIn() {}
FXGL_FUNCTIONS(FX_STAND_IN)
FXGL_OPTIONAL_FUNCTIONS(FX_STAND_IN)
#undef FX_STAND_IN

// Newer than 4.1 (4.3 and 4.5): present in the library, absent from the context.
FX_EXPORT void glDispatchCompute() {}
FX_EXPORT void glCreateTextures() {}

namespace {
void* gCurrentContext = nullptr;
}

FX_EXPORT void* CGLGetCurrentContext() { return gCurrentContext; }
FX_EXPORT void StandInMakeCurrent(void* context) { gCurrentContext = context; }
