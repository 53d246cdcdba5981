// GL lookup on Windows: wglGetProcAddress for everything past OpenGL 1.1, and the
// exports of opengl32.dll for the 1.1 functions that wglGetProcAddress refuses.
#include "platform/gl_api.h"
#include "platform/gl_proc_lookup.h"

#include <windows.h>

namespace platform {
namespace {

HMODULE OpenGL32() {
    static HMODULE module = LoadLibraryA("opengl32.dll");
    return module;
}

template <typename T>
T Export(const char* name) {
    HMODULE m = OpenGL32();
    return m ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

}  // namespace

GLProc LookupGLProc(const char* name) {
    using WglGetProcAddress = PROC(WINAPI*)(LPCSTR);
    static WglGetProcAddress wglProc = Export<WglGetProcAddress>("wglGetProcAddress");
    if (wglProc) {
        PROC p = wglProc(name);
        // Some drivers answer small sentinel values instead of null for unknown names.
        const auto value = reinterpret_cast<intptr_t>(p);
        if (p && value != 1 && value != 2 && value != 3 && value != -1)
            return reinterpret_cast<GLProc>(reinterpret_cast<void*>(p));
    }
    return Export<GLProc>(name);
}

const void* CurrentGLContext() {
    using WglGetCurrentContext = HGLRC(WINAPI*)();
    static WglGetCurrentContext current = Export<WglGetCurrentContext>("wglGetCurrentContext");
    return current ? reinterpret_cast<const void*>(current()) : nullptr;
}

}  // namespace platform
