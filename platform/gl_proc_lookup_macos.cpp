// GL lookup on macOS. The OpenGL framework is opened by its path and asked for each
// function by name, as is the context identity (CGLGetCurrentContext); no framework is
// linked, so the build needs no macOS SDK. The host has loaded the framework already, so
// the open finds the loaded copy.
//
// The framework exports every GL function it knows whatever the context, and a Mac's
// newest context is 4.1 core. A name that 4.1 core lacks is therefore answered null here
// (platform/gl41_core.h) rather than with an entry point that the context may not serve;
// optional functions then stay null and their callers take the path without them.
#include "platform/gl41_core.h"
#include "platform/gl_api.h"
#include "platform/gl_proc_lookup.h"

#include <dlfcn.h>

// The tests build this file on Linux with a stand-in library in the framework's place.
#ifndef FX_MACOS_OPENGL_LIBRARY
#define FX_MACOS_OPENGL_LIBRARY "/System/Library/Frameworks/OpenGL.framework/OpenGL"
#endif

namespace platform {
namespace {

void* OpenGLFramework() {
    static void* const handle = dlopen(FX_MACOS_OPENGL_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    return handle;
}

void* FrameworkSymbol(const char* name) {
    void* framework = OpenGLFramework();
    return framework ? dlsym(framework, name) : nullptr;
}

}  // namespace

GLProc LookupGLProc(const char* name) {
    if (!FindGL41CoreFunction(name)) return nullptr;
    return reinterpret_cast<GLProc>(FrameworkSymbol(name));
}

const void* CurrentGLContext() {
    using CGLGetCurrentContextFn = void* (*)();
    static const auto current = reinterpret_cast<CGLGetCurrentContextFn>(FrameworkSymbol("CGLGetCurrentContext"));
    return current ? current() : nullptr;
}

}  // namespace platform
