// The tool's own GL context: headless EGL on Linux, WGL on a hidden window on Windows.
// Both offer Create(error), MakeCurrent() and Handle().
#pragma once

#if defined(_WIN32)
#include "platform/hidden_window_wgl.h"
namespace ffglrender {
using ToolGLContext = platform::WglContext;
}
#else
#include "platform/headless_egl.h"
namespace ffglrender {
using ToolGLContext = platform::EglContext;
}
#endif
