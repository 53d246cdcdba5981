#include "tests/support/egl_context.h"

#include "platform/gl_api.h"
#include "tests/support/gl_implementation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace testsupport {
namespace {

std::unique_ptr<EglContext>& MainSlot() {
    static std::unique_ptr<EglContext> main;
    return main;
}

[[noreturn]] void NoContext(const std::string& reason) {
    std::fprintf(stderr, "cannot make a headless OpenGL 4.1 core context: %s\n", reason.c_str());
    std::abort();
}

// Under the leak checker EGL is not shut down at the end: Mesa would unload its driver,
// and the driver's per-process caches, still allocated, could then neither be named in the
// leak report nor matched by the suppressions that name the driver's libraries. Only the
// context is destroyed, which is what keeps the exit prompt.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepDriverLoaded = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepDriverLoaded = true;
#else
constexpr bool kKeepDriverLoaded = false;
#endif
#else
constexpr bool kKeepDriverLoaded = false;
#endif

// Destroys the main context and shuts EGL down when the test program ends, while every
// library is still whole. Left to the static destructors, the release would run during
// exit, where a driver with worker threads (zink over lavapipe) can stall for minutes or
// die in a half torn-down LLVM.
class ReleaseAtProgramEnd : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (kKeepDriverLoaded)
            MainSlot().reset();
        else
            ReleaseMainContext();
    }
};

}  // namespace

EglContext& MainContext() {
    std::unique_ptr<EglContext>& main = MainSlot();
    if (main) return *main;
    std::string error;
    if (!ChooseGLImplementation(&error)) NoContext(error);
    main = EglContext::Create(&error);
    if (!main || !main->MakeCurrent() || !platform::LoadGLFunctions()) NoContext(error);
    if (!CheckGLImplementation(&error)) NoContext(error);
    static const bool releaseRegistered = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseAtProgramEnd);
        return true;
    }();
    (void)releaseRegistered;
    return *main;
}

void MakeMainContextCurrent() { MainContext().MakeCurrent(); }

void ReleaseMainContext() {
    MainSlot().reset();
    EglContext::ShutDown();
}

}  // namespace testsupport
