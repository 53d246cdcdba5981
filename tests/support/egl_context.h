// The one GL context of a test process.
#pragma once

#include "platform/headless_egl.h"

namespace testsupport {

using platform::EglContext;

// The context of this test process, created and made current on first use, with the GL
// functions loaded, on the implementation FX_TEST_GL names (gl_implementation.h). Aborts
// the process with a message when no context can be made.
EglContext& MainContext();

// Makes the main context current again (after a test switched to another one).
void MakeMainContextCurrent();

// Destroys the main context and shuts EGL down; a later MainContext makes a new one. Runs
// by itself when a test program ends.
void ReleaseMainContext();

}  // namespace testsupport
