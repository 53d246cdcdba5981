// GL errors of the plugin's own are named in the debug output, once each: a draw the
// driver rejects (GL_INVALID_OPERATION, injected) in every frame gives one line naming the
// error, the request and the stage it came from, and the host's error queue stays empty;
// an error that does not come back, or that comes in the last frame before the instance is
// released, is named without its stage; the host's own pending error is not named and
// comes back to the host.
#include "ffgl/host_gl_errors.h"
#include "platform/gl_fault_injection.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::GLFault;
using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

// The shaders' clock is chosen once per process, at the first instance: like the fault
// lives of this program, these frames run on the host's time (set before any test runs,
// whichever runs first).
const bool kHostTimeClock = [] { return ::setenv("FX_DEMO_CLOCK", "1", 1) == 0; }();

constexpr int kWidth = 32, kHeight = 12;
const char kLine[] = "GL error of the plugin's own";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class OwnGLErrors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        ASSERT_TRUE(kHostTimeClock);
        testsupport::MakeMainContextCurrent();
        platform::FailNthGLCall(GLFault::DrawRejected, 0);
        testsupport::DrainGLErrors();
        ffglex::ScopedHostGLErrors::ForgetReportedForTesting();
    }
    void TearDown() override {
        platform::FailNthGLCall(GLFault::DrawRejected, 0);
        ffglex::ScopedHostGLErrors::ForgetReportedForTesting();
    }

    // `frames` frames at defaults; before frame f, the first draw of the frame is rejected
    // when rejectFirstDraw(f). Returns what the plugin wrote to the standard error stream,
    // and checks that the host finds no error of the plugin's in its queue.
    template <typename Rejects>
    std::string Frames(int frames, Rejects rejectFirstDraw, bool release = true) {
        HostTexture input(kWidth, kHeight, testsupport::SolidPixels(kWidth, kHeight, 0.4f, 0.5f, 0.6f, 1.f));
        HostTarget target(kWidth, kHeight);
        target.Bind();
        testing::internal::CaptureStderr();
        FFInstanceID inst = plugin.Instantiate(kWidth, kHeight);
        EXPECT_NE(inst, nullptr);
        for (int f = 0; inst && f < frames; ++f) {
            platform::FailNthGLCall(GLFault::DrawRejected, rejectFirstDraw(f) ? 1 : 0);
            plugin.SetTime(inst, f / 60.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS) << "frame " << f;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f << ": the plugin's error reached the host";
        }
        platform::FailNthGLCall(GLFault::DrawRejected, 0);
        if (inst && release) {
            EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        }
        const std::string text = testing::internal::GetCapturedStderr();
        if (inst && !release) {
            EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        }
        return text;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_F(OwnGLErrors, ARejectedDrawInEveryFrameIsNamedOnceWithItsStage) {
    const std::string text = Frames(8, [](int) { return true; });
    EXPECT_EQ(Count(text, kLine), 1) << text;
    // The first draw of a frame at defaults is the mask field's.
    EXPECT_NE(text.find("GL_INVALID_OPERATION (0x0502) while processing a frame, in stage \"fields\""),
              std::string::npos)
        << text;
    std::printf("[ message  ] %s", text.c_str());
}

TEST_F(OwnGLErrors, AnErrorThatDoesNotComeBackIsNamedWithoutAStage) {
    const std::string text = Frames(4, [](int f) { return f == 1; });
    EXPECT_EQ(Count(text, kLine), 1) << text;
    EXPECT_NE(text.find("GL_INVALID_OPERATION (0x0502) while processing a frame (its stage is not known"),
              std::string::npos)
        << text;
}

TEST_F(OwnGLErrors, AnErrorInTheLastFrameIsNamedWhenTheInstanceIsReleased) {
    const std::string beforeRelease = Frames(3, [](int f) { return f == 2; }, false);
    EXPECT_EQ(Count(beforeRelease, kLine), 0) << "named before its stage could be looked for: " << beforeRelease;
    ffglex::ScopedHostGLErrors::ForgetReportedForTesting();
    const std::string text = Frames(3, [](int f) { return f == 2; });
    EXPECT_EQ(Count(text, kLine), 1) << text;
    EXPECT_NE(text.find("while processing a frame (its stage is not known"), std::string::npos) << text;
}

TEST_F(OwnGLErrors, TheHostsOwnErrorIsNotNamedAndComesBack) {
    HostTexture input(kWidth, kHeight, testsupport::SolidPixels(kWidth, kHeight, 0.4f, 0.5f, 0.6f, 1.f));
    HostTarget target(kWidth, kHeight);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(kWidth, kHeight);
    ASSERT_NE(inst, nullptr);
    testing::internal::CaptureStderr();
    for (int f = 0; f < 3; ++f) {
        glEnable(GLenum(0x1234));  // the host's own careless call
        EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        EXPECT_EQ(glGetError(), GLenum(0x0500)) << "frame " << f << ": the host's GL_INVALID_ENUM is lost";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(text, kLine), 0) << text;
}

}  // namespace
