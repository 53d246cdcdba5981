// The headless context the other tests rely on: OpenGL 4.1 core or later, every function
// of our GL table loaded, and a context identity to key shared resources by.
#include "platform/gl_api.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

#include <string>

TEST(GlContext, CoreProfileAtLeast41WithEveryFunctionLoaded) {
    testsupport::MainContext();
    EXPECT_TRUE(platform::GLFunctionsLoaded());
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 41);
    EXPECT_TRUE(profile & 0x1) << "core profile bit";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GlContext, CurrentContextIdentityFollowsMakeCurrent) {
    auto& main = testsupport::MainContext();
    EXPECT_EQ(platform::CurrentGLContext(), main.Handle());
    auto other = testsupport::EglContext::Create();
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->MakeCurrent());
    EXPECT_EQ(platform::CurrentGLContext(), other->Handle());
    EXPECT_NE(other->Handle(), main.Handle());
    testsupport::MakeMainContextCurrent();
    EXPECT_EQ(platform::CurrentGLContext(), main.Handle());
}

// A test program releases its context when it ends (egl_context.cpp); a release must leave
// nothing current and a later use must get a working context on a display opened again.
TEST(GlContext, ReleaseLeavesNothingCurrentAndTheNextUseWorks) {
    testsupport::MainContext();
    testsupport::ReleaseMainContext();
    EXPECT_EQ(platform::CurrentGLContext(), nullptr);
    auto& fresh = testsupport::MainContext();
    EXPECT_EQ(platform::CurrentGLContext(), fresh.Handle());
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_GE(major, 4);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
