// Storage for the loaded GL function pointers and the shared loading loop.
#include "platform/gl_api.h"
#include "platform/gl_proc_lookup.h"
#if defined(FX_GL_FAULT_INJECTION)
#include "platform/gl_fault_injection.h"
#endif

#include <atomic>

// The function lists are expanded once here to define the pointers and again in LoadGLFunctions to
// fill them, so both places cover the same names.
#define FXGL_DEFINE_POINTER(ret, name, params) PFN_fx_##name fx_##name = nullptr;
FXGL_FUNCTIONS(FXGL_DEFINE_POINTER)
FXGL_OPTIONAL_FUNCTIONS(FXGL_DEFINE_POINTER)
#undef FXGL_DEFINE_POINTER

namespace platform {
namespace {
std::atomic<bool> gLoaded{false};
}

// A missing required function makes the result false but does not stop the loop, so the remaining
// pointers are still filled. Missing optional ones leave the result alone.
bool LoadGLFunctions() {
    bool all = true;
#define FXGL_LOAD_POINTER(ret, name, params)                                                       \
    fx_##name = reinterpret_cast<PFN_fx_##name>(LookupGLProc(#name));                              \
    if (!fx_##name) all = false;
    FXGL_FUNCTIONS(FXGL_LOAD_POINTER)
#undef FXGL_LOAD_POINTER
#define FXGL_LOAD_OPTIONAL(ret, name, params) fx_##name = reinterpret_cast<PFN_fx_##name>(LookupGLProc(#name));
    FXGL_OPTIONAL_FUNCTIONS(FXGL_LOAD_OPTIONAL)
#undef FXGL_LOAD_OPTIONAL
#if defined(FX_GL_FAULT_INJECTION)
    if (all) InterposeGLFaults();
#endif
    // Set after the pointers and wrappers, so a thread that sees the first load reported also sees
    // them in place.
    gLoaded = all;
    return all;
}

bool GLFunctionsLoaded() { return gLoaded; }

}  // namespace platform
