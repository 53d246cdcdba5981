// What the Mac-like lane (scripts/test-maclike.sh) runs on, checked before its suites:
// under the lane's environment (FX_MACLIKE=1: MESA_GL_VERSION_OVERRIDE=4.1FC,
// MESA_GLSL_VERSION_OVERRIDE=410 and tests/maclike/hide_parallel_compile.c preloaded) the
// context is OpenGL 4.1 core and forward-compatible with GLSL 4.10, neither parallel-compile
// extension is listed, neither glMaxShaderCompilerThreads function can be looked up, and
// the plugin's own check finds no parallel compilation; a program still builds on the
// synchronous path. Under the ordinary environment (FX_MACLIKE=0) the same driver offers
// parallel compilation, so that the lane differs from the ordinary run where it matters.
// Not a ctest entry: it means something only in the lane's two environments.
#include "ffgl/parallel_compile.h"
#include "ffgl/shader.h"
#include "platform/gl_proc_lookup.h"
#include "shaders/pass_vertex_shader.h"
#include "tests/support/egl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr GLenum kContextFlags = 0x821E;
constexpr GLint kForwardCompatibleBit = 0x1;
constexpr GLenum kShadingLanguageVersion = 0x8B8C;

bool MacLike() {
    const char* v = std::getenv("FX_MACLIKE");
    return v && std::strcmp(v, "1") == 0;
}

bool Listed(const char* extension) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, extension) == 0) return true;
    }
    return false;
}

class MacLikeGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        ASSERT_NE(std::getenv("FX_MACLIKE"), nullptr) << "run by scripts/test-maclike.sh, with FX_MACLIKE=0 or 1";
        ffglex::ForgetParallelCompileAnswersForTesting();
    }
};

TEST_F(MacLikeGL, VersionProfileAndShadingLanguage) {
    GLint major = 0, minor = 0, profile = 0, flags = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(kContextFlags, &flags);
    const char* glsl = reinterpret_cast<const char*>(glGetString(kShadingLanguageVersion));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::printf("[ GL       ] %s; GLSL %s; flags 0x%x\n", version ? version : "?", glsl ? glsl : "?", unsigned(flags));
    EXPECT_EQ(profile & 0x1, 0x1) << "not a core profile";
    if (!MacLike()) return;
    EXPECT_EQ(major * 10 + minor, 41);
    EXPECT_EQ(flags & kForwardCompatibleBit, kForwardCompatibleBit) << "not forward-compatible";
    ASSERT_NE(glsl, nullptr);
    EXPECT_EQ(std::string(glsl).rfind("4.10", 0), 0u) << glsl;
}

TEST_F(MacLikeGL, ParallelCompilationIsHiddenOnlyInTheLane) {
    const bool listed = Listed("GL_KHR_parallel_shader_compile") || Listed("GL_ARB_parallel_shader_compile");
    const bool found = platform::LookupGLProc("glMaxShaderCompilerThreadsKHR") != nullptr ||
                       platform::LookupGLProc("glMaxShaderCompilerThreadsARB") != nullptr;
    const bool available = ffglex::ParallelCompileAvailable();
    if (MacLike()) {
        EXPECT_FALSE(listed) << "a parallel-compile extension is listed";
        EXPECT_FALSE(found) << "a glMaxShaderCompilerThreads function can be looked up";
        EXPECT_FALSE(available) << "the plugin's check finds parallel compilation";
    } else {
        EXPECT_TRUE(listed && found && available)
            << "the ordinary GL offers no parallel compilation: the lane would show nothing";
    }
}

TEST_F(MacLikeGL, AProgramBuildsOnTheSynchronousPath) {
    ffglex::FFGLShader program;
    ASSERT_TRUE(program.Compile(shaders::kPassVertexShader,
                                "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"));
    EXPECT_NE(program.GetGLID(), 0u);
    program.FreeGLResources();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
