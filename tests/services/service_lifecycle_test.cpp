// All three services in one effect: the state reads the pre picture, the frame leaves the
// host's GL state as it found it, targets that cannot be made skip their passes without
// failing the frame or leaving anything stale bound, and nothing is left after release.
#include "plugin/imag_cindervale.h"
#include "tests/services/service_effects.h"

namespace servicetest {
namespace {

using testsupport::CaptureGLState;
using testsupport::HostTarget;
using testsupport::HostTexture;

constexpr int kW = 24, kH = 8;  // columns: past frame 0, pre picture, memory

class ServiceLifecycleTest : public ServiceTest {
protected:
    // The one scale goes to all three services, so a test can push every target past the size
    // limit with one number: 1 keeps them at the render size, 4 makes each side four times as
    // long.
    static ServiceSettings AllServices(float scale) {
        ServiceSettings s;
        s.historyCount = 2;
        s.historyScale = scale;
        s.pre = true;
        s.preScale = scale;
        s.state = true;
        s.stateScale = scale;
        return s;
    }
    // Made in the fixture's constructor, before SetUp() runs, so it relies on the context that
    // SetUpTestSuite() created. Both objects therefore already exist when a test takes its first
    // object count.
    HostTexture input{kW, kH, Solid(kW, kH, {0.8f, 0.4f, 0.2f, 1.f})};
    // Float storage, because the memory column shows a frame count in alpha: an 8-bit target would
    // clamp 2 and 3 to 1.
    HostTarget target{kW, kH, GL_RGBA32F};
};

TEST_F(ServiceLifecycleTest, TheStateReadsThePrePictureAndTheHostStateIsKept) {
    const auto objectsBefore = testsupport::CountGLObjects();
    {
        EffectRun run(kAllServicesEffect, AllServices(1.f), kW, kH);
        ASSERT_TRUE(run.Ready());
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            // The same framebuffer and viewport that Frame() sets itself. Without them its own
            // calls would show up as a state change of the effect.
            glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
            glViewport(0, 0, kW, kH);
            glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
            const auto before = CaptureGLState();
            ASSERT_EQ(run.Frame(input, target, frame / 60.0), FF_SUCCESS);
            const auto after = CaptureGLState();
            EXPECT_TRUE(after == before) << "before " << before.Describe() << "\nafter  " << after.Describe();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

            const auto px = target.Read();
            // One pixel inside each eight-pixel column: 4.5 / 8, 12.5 / 8 and 20.5 / 8 truncate to
            // columns 0, 1 and 2.
            const Rgba echo = PixelAt(px, kW, 4, 4), pre = PixelAt(px, kW, 12, 4), memory = PixelAt(px, kW, 20, 4);
            EXPECT_NEAR(echo[0], 0.8f, 1e-2f);
            // 0.25 and 0.75 are exact in a 16-bit float, so these compare for equality; 0.8 is not
            // and needs a tolerance.
            EXPECT_EQ(pre[2], 0.75f);
            EXPECT_EQ(memory[0], 0.25f) << "the state pass did not read the pre picture";
            EXPECT_EQ(memory[2], 0.75f);
            // Each state pass adds 1 to the alpha it kept from the frame before, so frame 3 reads
            // 3 only if the memory persists and the pass runs once per frame.
            EXPECT_EQ(memory[3], float(frame));
        }
        run.Release();
    }
    EXPECT_TRUE(testsupport::CountGLObjects() == objectsBefore)
        << "before " << objectsBefore.Describe() << "\nafter  " << testsupport::CountGLObjects().Describe();
}

TEST_F(ServiceLifecycleTest, TargetsThatCannotBeMadeSkipTheirPassesAndLeaveNothingBound) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // Four times this width is beyond the largest texture, while the pixel caps of the
    // services still leave it wider than that.
    const int wideW = maxSide / 4 + 64;
    // glViewport silently clamps to this limit, so a wider request would not give the render size
    // the test needs.
    ASSERT_LE(wideW, maxViewport[0]);

    const auto objectsBefore = testsupport::CountGLObjects();
    {
        EffectRun run(kAllServicesEffect, AllServices(4.f), kW, kH);
        ASSERT_TRUE(run.Ready());
        const FXBase& fx = run.Effect();

        // A frame at a size that fits comes first, so real targets with non-zero colours exist and
        // could be left bound by the failing frame.
        ASSERT_EQ(run.Frame(input, target, 1.0), FF_SUCCESS);
        ASSERT_TRUE(fx.GetEchoHistory().HasTargets() && fx.GetPrePass().HasTarget() && fx.GetStatePass().HasTargets());
        EXPECT_EQ(fx.GetStatePass().Size(), (fields::TargetSize{4 * kW, 4 * kH}));

        glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
        glViewport(0, 0, wideW, kH);
        const auto before = CaptureGLState();
        ASSERT_EQ(run.Frame(input, target, 1.5, wideW, kH), FF_SUCCESS) << "a missing service target failed the frame";
        EXPECT_TRUE(CaptureGLState() == before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_FALSE(fx.GetEchoHistory().HasTargets());
        EXPECT_FALSE(fx.GetPrePass().HasTarget());
        EXPECT_FALSE(fx.GetStatePass().HasTargets());
        EXPECT_EQ(fx.GetStatePass().LastTime(), 1.5) << "the state timing goes on without targets";
        // The host clock moved on by 0.5 s, but the step is expected to be capped at 1/15 s.
        EXPECT_FLOAT_EQ(fx.GetStatePass().Dt(), 1.f / 15.f);

        // The main pass still drew, and found no past frame, pre picture or memory.
        const auto px = target.Read();
        // gl_FragCoord counts window pixels, so the columns stay eight pixels wide under the wide
        // viewport. A texture left from the first frame would show here, for example 0.25, 0.5,
        // 0.75 at x = 12.
        for (int x : {4, 12, 20}) {
            const Rgba seen = PixelAt(px, kW, x, 4);
            EXPECT_EQ(seen[0], 0.f) << "column at " << x;
            EXPECT_EQ(seen[1], 0.f) << "column at " << x;
            EXPECT_EQ(seen[2], 0.f) << "column at " << x;
        }

        // Back at a size that fits, every service comes back on the next frame.
        ASSERT_EQ(run.Frame(input, target, 1.6), FF_SUCCESS);
        EXPECT_TRUE(fx.GetEchoHistory().HasTargets() && fx.GetPrePass().HasTarget() && fx.GetStatePass().HasTargets());
        const Rgba memory = PixelAt(target.Read(), kW, 20, 4);
        EXPECT_EQ(memory[0], 0.25f);
        // Memory that had survived from the first frame would read 2 here.
        EXPECT_EQ(memory[3], 1.f) << "fresh memory starts from transparent black";
        run.Release();
    }
    EXPECT_TRUE(testsupport::CountGLObjects() == objectsBefore)
        << "before " << objectsBefore.Describe() << "\nafter  " << testsupport::CountGLObjects().Describe();
}

TEST_F(ServiceLifecycleTest, AFixedPreSizeWithNoHeightSkipsThePrePass) {
    ServiceSettings s;
    s.pre = true;
    s.preFixedWidth = 256;
    s.preFixedHeight = 0;
    EffectRun run(kPreEffect, s, 32, 8);
    ASSERT_TRUE(run.Ready());
    HostTarget small(32, 8, GL_RGBA32F);
    ASSERT_EQ(run.Frame(input, small, 1.0), FF_SUCCESS);
    EXPECT_FALSE(run.Effect().GetPrePass().HasTarget());
    // Away from the bottom-left pixel, which shows the texture size instead. A working pre pass
    // would give about 12.5 / 32 = 0.39 in red and 4097 in green.
    const Rgba seen = PixelAt(small.Read(), 32, 12, 4);
    EXPECT_EQ(seen[0], 0.f) << "a pre texture was bound";
    EXPECT_EQ(seen[1], 0.f) << "a pre texture was bound";
}

TEST_F(ServiceLifecycleTest, TheColourGradeRunsNoService) {
    // EffectRun only drives a ServiceEffect, so this test makes the InitGL, ProcessOpenGL and
    // DeInitGL calls itself, in that order.
    IMAG_Cindervale grade;
    FFGLViewportStruct vp{0, 0, kW, kH};
    ASSERT_EQ(grade.InitGL(&vp), FF_SUCCESS);
    FFGLTextureStruct record = input.Record();
    FFGLTextureStruct* inputs[1] = {&record};
    ProcessOpenGLStruct frame{1, inputs, target.Fbo()};
    glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
    glViewport(0, 0, kW, kH);
    ASSERT_EQ(grade.ProcessOpenGL(&frame), FF_SUCCESS);
    // Asked after a rendered frame and before DeInitGL, so that anything compiled or allocated on
    // first use would still be there to see.
    EXPECT_FALSE(grade.GetEchoHistory().IsCompiled());
    EXPECT_FALSE(grade.GetEchoHistory().HasTargets());
    EXPECT_FALSE(grade.GetPrePass().IsCompiled());
    EXPECT_FALSE(grade.GetPrePass().HasTarget());
    EXPECT_FALSE(grade.GetStatePass().IsCompiled());
    EXPECT_FALSE(grade.GetStatePass().HasTargets());
    EXPECT_EQ(grade.DeInitGL(), FF_SUCCESS);
}

}  // namespace
}  // namespace servicetest
