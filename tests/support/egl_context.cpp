#include "tests/support/egl_context.h"

#include "platform/gl_api.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace testsupport {

EglContext& MainContext() {
    static std::unique_ptr<EglContext> main = [] {
        std::string error;
        auto ctx = EglContext::Create(&error);
        if (!ctx || !ctx->MakeCurrent() || !platform::LoadGLFunctions()) {
            std::fprintf(stderr, "cannot make a headless OpenGL 4.1 core context: %s\n", error.c_str());
            std::abort();
        }
        return ctx;
    }();
    return *main;
}

void MakeMainContextCurrent() { MainContext().MakeCurrent(); }

}  // namespace testsupport
