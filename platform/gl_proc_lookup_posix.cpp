// GL lookup on Linux and other POSIX systems.
//
// A host may have made its context with EGL or with GLX. We ask whichever API reports a
// current context, through the libraries the host already loaded (libEGL, libGLX, libGL),
// and only load one ourselves when the process has none. 1.1 functions that a
// proc-address call does not hand out are found by symbol in the GL libraries.
#include "platform/gl_api.h"
#include "platform/gl_proc_lookup.h"

#include <dlfcn.h>

namespace platform {
namespace {

using GetProcAddressFn = GLProc (*)(const char*);
using GetCurrentContextFn = void* (*)();

void* OpenLibrary(const char* name) {
    if (void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) return h;
    return dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

void* Symbol(const char* const* libraries, const char* symbol) {
    if (void* s = dlsym(RTLD_DEFAULT, symbol)) return s;
    for (const char* const* lib = libraries; *lib; ++lib) {
        if (void* h = OpenLibrary(*lib)) {
            if (void* s = dlsym(h, symbol)) return s;
        }
    }
    return nullptr;
}

const char* const kEglLibraries[] = {"libEGL.so.1", "libEGL.so", nullptr};
const char* const kGlxLibraries[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};
const char* const kGlLibraries[] = {"libOpenGL.so.0", "libGL.so.1", "libGL.so", nullptr};

struct Apis {
    GetCurrentContextFn eglCurrent = nullptr;
    GetProcAddressFn eglProc = nullptr;
    GetCurrentContextFn glxCurrent = nullptr;
    GetProcAddressFn glxProc = nullptr;
};

const Apis& FindApis() {
    static const Apis apis = [] {
        Apis a;
        a.eglCurrent = reinterpret_cast<GetCurrentContextFn>(Symbol(kEglLibraries, "eglGetCurrentContext"));
        a.eglProc = reinterpret_cast<GetProcAddressFn>(Symbol(kEglLibraries, "eglGetProcAddress"));
        a.glxCurrent = reinterpret_cast<GetCurrentContextFn>(Symbol(kGlxLibraries, "glXGetCurrentContext"));
        a.glxProc = reinterpret_cast<GetProcAddressFn>(Symbol(kGlxLibraries, "glXGetProcAddressARB"));
        return a;
    }();
    return apis;
}

}  // namespace

GLProc LookupGLProc(const char* name) {
    const Apis& apis = FindApis();
    const bool eglContext = apis.eglCurrent && apis.eglCurrent();
    const bool glxContext = !eglContext && apis.glxCurrent && apis.glxCurrent();
    GLProc p = nullptr;
    if (eglContext && apis.eglProc) p = apis.eglProc(name);
    if (!p && glxContext && apis.glxProc) p = apis.glxProc(name);
    if (!p) p = reinterpret_cast<GLProc>(Symbol(kGlLibraries, name));
    if (!p && apis.eglProc) p = apis.eglProc(name);
    if (!p && apis.glxProc) p = apis.glxProc(name);
    return p;
}

const void* CurrentGLContext() {
    const Apis& apis = FindApis();
    if (apis.eglCurrent) {
        if (void* c = apis.eglCurrent()) return c;
    }
    if (apis.glxCurrent) return apis.glxCurrent();
    return nullptr;
}

}  // namespace platform
