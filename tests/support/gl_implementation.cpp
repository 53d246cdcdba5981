#include "tests/support/gl_implementation.h"

#include "platform/gl_api.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

std::string Requested() {
    const char* name = std::getenv("FX_TEST_GL");
    return name ? name : "";
}

}  // namespace

bool ChooseGLImplementation(std::string* error) {
    const std::string name = Requested();
    if (name.empty()) return true;
    if (name == "zink") {
        // Mesa only offers zink a CPU Vulkan device (lavapipe) in software mode, and a
        // GALLIUM_DRIVER choice would take the place of the loader's override.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("MESA_LOADER_DRIVER_OVERRIDE", "zink", 1);
        unsetenv("GALLIUM_DRIVER");
        return true;
    }
    if (error) *error = "FX_TEST_GL=" + name + " names no implementation this harness knows (zink)";
    return false;
}

bool CheckGLImplementation(std::string* error) {
    const std::string name = Requested();
    if (name.empty()) return true;
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const std::string text = renderer ? reinterpret_cast<const char*>(renderer) : "";
    if (text.find(name) != std::string::npos) {
        // Said for each context, so a log shows which implementation the results come from.
        std::fprintf(stderr, "OpenGL renderer: %s\n", text.c_str());
        return true;
    }
    if (error) *error = "FX_TEST_GL=" + name + " but the renderer is \"" + text + "\"";
    return false;
}

}  // namespace testsupport
