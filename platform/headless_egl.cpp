/*
 * Makes OpenGL 4.1 core contexts that have no surface. Create opens and initialises the one
 * display of the process, then returns an object that owns a single context. The display is
 * shared, so the destructor gives up its own context and leaves terminating the display to
 * ShutDown. Create does not make the new context current; MakeCurrent must come before any GL
 * call.
 */
#include "platform/headless_egl.h"

#include "platform/gl_api.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>


namespace platform {
namespace {

EGLDisplay OpenDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // The default display is the fallback when the surfaceless platform cannot be had.
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

// The one display of the process; the same handle before and after a ShutDown.
EGLDisplay Display() {
    // A failed open is kept as well: later calls get EGL_NO_DISPLAY again without another try.
    static EGLDisplay display = OpenDisplay();
    return display;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string* error) {
    const EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY) {
        if (error) *error = "no EGL display";
        return nullptr;
    }
    // Initialising a display that is already initialised only reports its version.
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        if (error) *error = "eglInitialize failed";
        return nullptr;
    }
    // The bound API is per thread and starts as OpenGL ES, so without this eglCreateContext would
    // not make a desktop GL context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error) *error = "eglBindAPI(EGL_OPENGL_API) failed";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // No matching config is not an error: config stays null and the context is requested without
    // one, which succeeds where EGL supports contexts without a config.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        if (error) *error = "eglCreateContext for OpenGL 4.1 core failed";
        return nullptr;
    }
    std::unique_ptr<EglContext> result(new EglContext());
    result->display_ = display;
    result->context_ = context;
    return result;
}

EglContext::~EglContext() {
    if (context_) {
        // EGL puts off destroying a context that is still current, so it is released from this
        // thread first.
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
}

void EglContext::ShutDown() {
    const EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display);
    eglReleaseThread();
}

bool EglContext::MakeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

}  // namespace platform
