// Which OpenGL implementation a test process runs on.
//
// FX_TEST_GL names it; unset or empty keeps whatever the environment already chose (ctest
// chooses Mesa's llvmpipe). "zink" is Mesa's zink over lavapipe, a second implementation
// whose shader compiler and scheduling differ from llvmpipe's: it overrides the
// llvmpipe choice that ctest's environment carries, so a ctest run can be pointed at it.
#pragma once

#include <string>

namespace testsupport {

// Sets the driver variables for the implementation FX_TEST_GL names. Must run before the
// first EGL display is opened. False, with the reason in *error, for a name it does not
// know.
bool ChooseGLImplementation(std::string* error);

// With a current context: false, with the reason in *error, when the renderer is not the
// implementation FX_TEST_GL asked for, so that a run meant for zink never passes on
// llvmpipe unnoticed.
bool CheckGLImplementation(std::string* error);

}  // namespace testsupport
