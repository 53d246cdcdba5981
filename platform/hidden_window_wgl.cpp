/*
 * Makes OpenGL 4.1 core contexts, each on a hidden window of its own. Create goes through window
 * class, window, device context, pixel format and a temporary legacy context before it can ask for
 * the core one. The result takes each lasting handle as soon as it exists, so an early return lets
 * the destructor free what was made so far. The finished context is not current until MakeCurrent
 * is called.
 */
#include "platform/hidden_window_wgl.h"

#include <windows.h>

namespace platform {
namespace {

// Attribute names and values of the WGL_ARB_create_context and
// WGL_ARB_create_context_profile extensions.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;

using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

constexpr const char* kWindowClass = "FfglRenderHiddenGLWindow";

// Registers the class once per process and keeps the outcome. A class that already exists counts
// as success, since a window can be created from it all the same.
bool RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;  // the pixel format and DC stay with the window
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

void Fail(std::string* error, const std::string& message) {
    if (error) *error = message + " (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

std::unique_ptr<WglContext> WglContext::Create(std::string* error) {
    if (!RegisterWindowClass()) {
        Fail(error, "cannot register a window class");
        return nullptr;
    }
    std::unique_ptr<WglContext> result(new WglContext());
    HWND window = CreateWindowExA(0, kWindowClass, "ffgl-render", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        Fail(error, "cannot create a hidden window");
        return nullptr;
    }
    result->window_ = window;
    HDC dc = GetDC(window);
    result->deviceContext_ = dc;

    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    // ChoosePixelFormat returns the nearest match, so the depths above are wishes, not guarantees.
    // The format must be set before wglCreateContext, and a window accepts one only once.
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) {
        Fail(error, "no OpenGL pixel format");
        return nullptr;
    }

    // A core context can only be asked for through an extension function, and extension
    // functions can only be looked up while some context is current: a legacy context
    // serves for the lookup and goes away again.
    HGLRC legacy = wglCreateContext(dc);
    if (!legacy || !wglMakeCurrent(dc, legacy)) {
        // The legacy context is never stored in the result, so it has to be deleted by hand on
        // each way out.
        if (legacy) wglDeleteContext(legacy);
        Fail(error, "cannot create an OpenGL context");
        return nullptr;
    }
    auto createContextAttribs =
        reinterpret_cast<CreateContextAttribsFn>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    HGLRC core = nullptr;
    if (createContextAttribs) {
        // Name and value pairs ended by 0; the first two pairs ask for version 4.1.
        const int attributes[] = {kContextMajorVersion, 4, kContextMinorVersion, 1,
                                  kContextProfileMask, kContextCoreProfileBit, 0};
        core = createContextAttribs(dc, nullptr, attributes);
    }
    // Leaves this thread with no current context, even if one was current before Create was
    // called.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (!core) {
        Fail(error, createContextAttribs ? "the driver offers no OpenGL 4.1 core context"
                                         : "the driver lacks WGL_ARB_create_context");
        return nullptr;
    }
    result->context_ = core;
    return result;
}

// Frees in reverse order of creation, as the device context must be released while its window
// exists. Windows lets only the creating thread destroy a window, so this must run on the thread
// that called Create.
WglContext::~WglContext() {
    HGLRC context = static_cast<HGLRC>(context_);
    if (context) {
        // This detaches the context from the calling thread only; it must not be current on
        // another one.
        if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    if (deviceContext_) ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(deviceContext_));
    if (window_) DestroyWindow(static_cast<HWND>(window_));
}

bool WglContext::MakeCurrent() {
    return wglMakeCurrent(static_cast<HDC>(deviceContext_), static_cast<HGLRC>(context_)) != FALSE;
}

}  // namespace platform
