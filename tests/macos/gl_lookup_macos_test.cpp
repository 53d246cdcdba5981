// The macOS GL lookup, built here against a stand-in for the OpenGL framework: every
// function the plugin calls is found in the framework under its GL name, the context
// identity is the framework's current CGL context, and what a 4.1 core context lacks is
// never handed out, even where the framework exports it.
#include "platform/gl41_core.h"
#include "platform/gl_api.h"
#include "platform/gl_proc_lookup.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

void* StandInFramework() {
    static void* const handle = dlopen(FX_MACOS_OPENGL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

TEST(GLLookupMacOS, EveryFunctionComesFromTheFrameworkUnderItsGLName) {
    void* framework = StandInFramework();
    ASSERT_NE(framework, nullptr) << dlerror();
    ASSERT_TRUE(platform::LoadGLFunctions());
#define FX_EXPECT_FROM_FRAMEWORK(ret, name, params)                                   \
    EXPECT_NE(reinterpret_cast<void*>(fx_##name), nullptr) << #name;                  \
    EXPECT_EQ(reinterpret_cast<void*>(fx_##name), dlsym(framework, #name)) << #name;
    FXGL_FUNCTIONS(FX_EXPECT_FROM_FRAMEWORK)
#undef FX_EXPECT_FROM_FRAMEWORK
    // Optional and core in 4.1: found like the rest.
    EXPECT_EQ(reinterpret_cast<void*>(fx_glGetStringi), dlsym(framework, "glGetStringi"));
}

TEST(GLLookupMacOS, WhatA41CoreContextLacksStaysNullThoughTheFrameworkHasIt) {
    void* framework = StandInFramework();
    ASSERT_NE(framework, nullptr) << dlerror();
    ASSERT_TRUE(platform::LoadGLFunctions());
    for (const char* name : {"glMaxShaderCompilerThreadsKHR", "glMaxShaderCompilerThreadsARB", "glDispatchCompute",
                             "glCreateTextures"}) {
        ASSERT_NE(dlsym(framework, name), nullptr) << name << " must be in the stand-in for this test";
        EXPECT_EQ(reinterpret_cast<void*>(platform::LookupGLProc(name)), nullptr) << name;
    }
    // So the parallel-compile entry points are absent and their callers take the path
    // without them, as on a Mac.
    EXPECT_EQ(fx_glMaxShaderCompilerThreadsKHR, nullptr);
    EXPECT_EQ(fx_glMaxShaderCompilerThreadsARB, nullptr);
    EXPECT_EQ(platform::LookupGLProc("CGLGetCurrentContext"), nullptr) << "not a GL function";
    EXPECT_EQ(platform::LookupGLProc(nullptr), nullptr);
    EXPECT_EQ(platform::LookupGLProc("glNoSuchFunction"), nullptr);
}

TEST(GLLookupMacOS, TheContextIdentityIsTheCurrentCGLContext) {
    void* framework = StandInFramework();
    ASSERT_NE(framework, nullptr) << dlerror();
    const auto makeCurrent = reinterpret_cast<void (*)(void*)>(dlsym(framework, "StandInMakeCurrent"));
    ASSERT_NE(makeCurrent, nullptr);
    int first = 0, second = 0;
    const struct {
        void* context;
    } cases[] = {{&first}, {&second}, {nullptr}, {&first}};
    for (const auto& c : cases) {
        makeCurrent(c.context);
        EXPECT_EQ(platform::CurrentGLContext(), c.context);
    }
}

}  // namespace
