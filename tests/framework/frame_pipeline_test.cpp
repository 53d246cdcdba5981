// The frame pipeline as a host drives it: what reaches the host's framebuffer, at which
// scale, with which timing, and what GL state the frame leaves behind. The plugin code is
// linked into this program, so the tests can also look at the FXBase behind a handle.
#include "framework/fx_base.h"
#include "ffgl/shared_target_pool.h"
#include "tests/support/egl_context.h"
#include "tests/support/grade_reference.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

// Render_Scale takes a choice, not a factor: with 3 the half-scale test below reads back a scale
// of 0.5, and with 1 the frame is drawn without the scaled target.
constexpr float kFull = 1.f;
constexpr float kHalf = 3.f;

// A picture that differs left to right and top to bottom, with varied alpha.
std::vector<float> TestPicture(int w, int h) {
    std::vector<float> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are packed without padding, four floats per pixel. In a picture 16 wide, pixel
            // (3, 2) starts at (2 · 16 + 3) · 4 = 140.
            float* px = &p[(size_t(y) * w + x) * 4];
            // Every fourth column is half transparent. The colours below are multiplied by this
            // alpha, so no channel exceeds it: red at x = 3 of 16 is 3/15 · 0.5 = 0.1.
            const float a = (x % 4 == 3) ? 0.5f : 1.f;
            // Dividing by w - 1 lets the ramp reach 1 in the last column. Both sides must be at
            // least 2, or this divides by zero.
            px[0] = float(x) / float(w - 1) * a;
            px[1] = float(y) / float(h - 1) * a;
            px[2] = 0.3f * a;
            px[3] = a;
        }
    return p;
}

// Rounds to the nearest step of an 8-bit channel, so that the reference grade starts from a value
// such a channel can hold: 0.5 · 255 = 127.5 becomes 128/255, about 0.502.
float Quantise(float v) { return std::round(v * 255.f) / 255.f; }

// The GL context is shared by the whole suite, while each test gets a fixture, and so a
// PluginLibrary, of its own. State that outlives a test, such as the current context or a pending
// GL error, is reset in SetUp.
class FramePipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }
    // The handle is turned back into the CFFGLPlugin pointer first, because dynamic_cast needs a
    // class type to start from. The result is null if the instance is not an FXBase.
    FXBase* Effect(FFInstanceID id) { return dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(id)); }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

// Three forms of missing input are tried in turn on one instance: a null record, a null entry in
// the input list, and a record whose texture handle is 0. The framebuffer is read once after all
// three, so a draw by any of them would show.
TEST_F(FramePipeline, MissingInputFailsAndLeavesTheFramebufferAlone) {
    HostTarget target(8, 8);
    FFInstanceID inst = plugin.Instantiate(8, 8);
    ASSERT_NE(inst, nullptr);
    target.Bind();
    // A known colour that is neither black nor white, so that a stray clear is noticed as well as
    // a stray draw.
    target.Clear(0.2f, 0.4f, 0.6f, 1.f);
    EXPECT_EQ(plugin.Process(inst, nullptr, target.Fbo()), FF_FAIL);
    // The frame announces one input but its pointer is null. The struct is filled by hand and sent
    // through CallPtr to control exactly what the plugin receives.
    FFGLTextureStruct* absent[1] = {nullptr};
    ProcessOpenGLStruct frame{1, absent, target.Fbo()};
    EXPECT_EQ(plugin.CallPtr(FF_PROCESS_OPENGL, &frame, inst).UIntValue, FF_FAIL);
    // The sizes are valid and only the handle is 0, which GL reserves for "no texture".
    FFGLTextureStruct noTexture{8, 8, 8, 8, 0};
    EXPECT_EQ(plugin.Process(inst, &noTexture, target.Fbo()), FF_FAIL);
    const auto pixels = target.Read();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_NEAR(pixels[i], 0.2f, 1e-2);
        ASSERT_NEAR(pixels[i + 2], 0.6f, 1e-2);
    }
    // SetUp emptied the error queue, so an error found here was raised during this test.
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(FramePipeline, FullScaleDrawsTheGradeStraightIntoTheHostFramebuffer) {
    const int w = 16, h = 8;
    const auto picture = TestPicture(w, h);
    // The host draws into part of a larger framebuffer: the viewport has an offset, and the
    // input's used area is smaller than its texture.
    HostTexture input(w, h, picture, 20, 10);
    // The target is 22 × 12 for a 16 × 8 picture at offset (4, 2), which leaves a border on all
    // four sides: 4 columns left, 2 right, and 2 rows at the bottom and at the top.
    HostTarget target(w + 6, h + 4);
    FFInstanceID inst = plugin.Instantiate(w, h, 4, 2);
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(plugin.SetParamByName(inst, "Render_Scale", kFull), FF_SUCCESS);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
    // Full blue marks the border; the loop below expects it unchanged outside the viewport.
    target.Clear(0, 0, 1, 1);
    glViewport(4, 2, w, h);
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_FALSE(Effect(inst)->UsedScaledTarget());

    const auto out = target.Read();
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const float* px = &out[(size_t(y) * target.Width() + x) * 4];
            const bool inside = x >= 4 && x < 4 + w && y >= 2 && y < 2 + h;
            if (!inside) {
                ASSERT_NEAR(px[2], 1.f, 1e-3) << "drawn outside the viewport at " << x << "," << y;
                continue;
            }
            // Takes the viewport offset off again: target pixel (4, 2) is picture pixel (0, 0).
            const float* in = &picture[(size_t(y - 2) * w + (x - 4)) * 4];
            // The input is quantised before grading, not after, and the 1.5/255 tolerance then
            // leaves room for the rounding of the output.
            const auto expected = testsupport::GradeReference({Quantise(in[0]), Quantise(in[1]), Quantise(in[2]), Quantise(in[3])});
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(px[c], expected[size_t(c)], 1.5f / 255.f) << "pixel " << x << "," << y << " channel " << c;
        }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

// One instance goes from full to half scale and back. Each change must take effect in the very
// next Process call, and nothing of the half-size frame may remain in the third.
TEST_F(FramePipeline, HalfScaleRendersSmallAndEnlargesAndFollowsTheNextFrame) {
    const int w = 32, h = 16;
    // Vertical stripes one pixel wide: a half-size pass cannot reproduce them.
    std::vector<float> stripes(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = (x % 2) ? 0.9f : 0.1f;
            float* px = &stripes[(size_t(y) * w + x) * 4];
            px[0] = px[1] = px[2] = v;
            px[3] = 1.f;
        }
    HostTexture input(w, h, stripes);
    HostTarget target(w, h);
    FFInstanceID inst = plugin.Instantiate(w, h);
    ASSERT_NE(inst, nullptr);
    FXBase* fx = Effect(inst);
    target.Bind();

    // The spread of red along the first row read back. One row is enough because all rows of the
    // stripes are alike.
    auto contrastOfRow = [&](const std::vector<float>& px) {
        float lo = 1.f, hi = 0.f;
        for (int x = 0; x < w; ++x) {
            lo = std::fmin(lo, px[size_t(x) * 4]);
            hi = std::fmax(hi, px[size_t(x) * 4]);
        }
        return hi - lo;
    };

    ASSERT_EQ(plugin.SetParamByName(inst, "Render_Scale", kFull), FF_SUCCESS);
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    const float fullContrast = contrastOfRow(target.Read());
    EXPECT_FALSE(fx->UsedScaledTarget());

    ASSERT_EQ(plugin.SetParamByName(inst, "Render_Scale", kHalf), FF_SUCCESS);
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_TRUE(fx->UsedScaledTarget());
    EXPECT_FLOAT_EQ(fx->GetRenderScale(), 0.5f);
    // Half of 32 is 16. The height would be 8, so the scaled target ends up square although the
    // picture is not.
    EXPECT_EQ(fx->GetRenderWidth(), 16);
    EXPECT_EQ(fx->GetRenderHeight(), 16);  // 8 raised to the minimum side
    ASSERT_NE(fx->GetScaledTarget(), nullptr);
    EXPECT_EQ(fx->GetScaledTarget()->width, 16);
    const auto half = target.Read();
    // A half-size pixel spans two columns, one dark and one bright, so the stripes must largely
    // average out.
    EXPECT_LT(contrastOfRow(half), fullContrast * 0.5f) << "the half-size pass kept one-pixel stripes";
    // The mean level is kept: the blit only filters.
    double meanFull = 0, meanHalf = 0;
    for (int x = 0; x < w; ++x) meanHalf += half[size_t(x) * 4];
    const auto expectLo = testsupport::GradeReference({Quantise(0.1f), Quantise(0.1f), Quantise(0.1f), 1.f});
    const auto expectHi = testsupport::GradeReference({Quantise(0.9f), Quantise(0.9f), Quantise(0.9f), 1.f});
    // The expected level is the mean of the two graded stripe values, as each covers half the
    // columns; the factor w cancels in the comparison. Grading a blend of the stripes need not
    // equal blending their grades, hence the wide tolerance of 0.08.
    meanFull = (expectLo[0] + expectHi[0]) * 0.5 * w;
    EXPECT_NEAR(meanHalf / w, meanFull / w, 0.08);

    ASSERT_EQ(plugin.SetParamByName(inst, "Render_Scale", kFull), FF_SUCCESS);
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_FALSE(fx->UsedScaledTarget());
    EXPECT_NEAR(contrastOfRow(target.Read()), fullContrast, 1e-6);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(FramePipeline, InstancesInOneContextShareTheScaledTargetButNotAcrossContexts) {
    const int w = 32, h = 16;
    HostTexture input(w, h, testsupport::SolidPixels(w, h, 0.5f, 0.5f, 0.5f, 1.f));
    HostTarget target(w, h);
    target.Bind();
    // The pool is counted before any instance exists and later checks are relative to it, so
    // targets already held elsewhere do not matter.
    const size_t poolBefore = ffglex::SharedTargetPoolSize();
    FFInstanceID a = plugin.Instantiate(w, h);
    FFInstanceID b = plugin.Instantiate(w, h);
    ASSERT_TRUE(a && b);
    for (FFInstanceID id : {a, b}) {
        ASSERT_EQ(plugin.SetParamByName(id, "Render_Scale", kHalf), FF_SUCCESS);
        ASSERT_EQ(plugin.Process(id, &input.Record(), target.Fbo()), FF_SUCCESS);
    }
    const ffglex::SharedTarget* shared = Effect(a)->GetScaledTarget();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, Effect(b)->GetScaledTarget());
    // One reference per instance, while the pool grew by a single target.
    EXPECT_EQ(shared->references, 2);
    EXPECT_EQ(ffglex::SharedTargetPoolSize(), poolBefore + 1);

    // An instance in another context gets a target of its own.
    {
        auto other = testsupport::EglContext::Create();
        ASSERT_TRUE(other && other->MakeCurrent());
        {
            // The inner block makes the input and the target go out of scope while the other
            // context is still current, since GL object names belong to a context. The instance is
            // released there for the same reason.
            HostTexture otherInput(w, h, testsupport::SolidPixels(w, h, 0.5f, 0.5f, 0.5f, 1.f));
            HostTarget otherTarget(w, h);
            otherTarget.Bind();
            FFInstanceID c = plugin.Instantiate(w, h);
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(plugin.SetParamByName(c, "Render_Scale", kHalf), FF_SUCCESS);
            ASSERT_EQ(plugin.Process(c, &otherInput.Record(), otherTarget.Fbo()), FF_SUCCESS);
            EXPECT_NE(Effect(c)->GetScaledTarget(), shared);
            EXPECT_EQ(Effect(c)->GetScaledTarget()->references, 1);
            EXPECT_EQ(ffglex::SharedTargetPoolSize(), poolBefore + 2);
            EXPECT_EQ(plugin.Deinstantiate(c), FF_SUCCESS);
        }
        // The main context must be current again before a and b are used, and it is switched back
        // before the other context goes out of scope.
        testsupport::MakeMainContextCurrent();
    }
    EXPECT_EQ(ffglex::SharedTargetPoolSize(), poolBefore + 1);

    EXPECT_EQ(plugin.Deinstantiate(a), FF_SUCCESS);
    // The pointer is still valid here because b holds the remaining reference. After b is released
    // below it must not be read, and only the pool size is checked.
    EXPECT_EQ(shared->references, 1);
    target.Bind();
    EXPECT_EQ(plugin.Process(b, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_EQ(Effect(b)->GetScaledTarget(), shared);
    EXPECT_NEAR(target.Read()[0], testsupport::GradeReference({Quantise(0.5f), Quantise(0.5f), Quantise(0.5f), 1.f})[0],
                2.f / 255.f);
    EXPECT_EQ(plugin.Deinstantiate(b), FF_SUCCESS);
    EXPECT_EQ(ffglex::SharedTargetPoolSize(), poolBefore);
}

// Each row of the table is one frame, and the rows depend on their order: the interval is measured
// from the previous row's host time, and the bar count builds on the previous phase.
TEST_F(FramePipeline, FrameIntervalAndBeatClock) {
    HostTexture input(32, 8, testsupport::SolidPixels(32, 8, 0.5f, 0.5f, 0.5f, 1.f));
    HostTarget target(32, 8);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(32, 8);
    ASSERT_NE(inst, nullptr);
    FXBase* fx = Effect(inst);
    const struct {
        double hostTime;
        float barPhase;
        float frameDt;
        float barCount;
    } frames[] = {
        {10.0, 0.0f, 1.f / 60, 0},     // first frame: no reference yet
        {10.0, 0.5f, 1.f / 60, 0},     // host time standing still
        {11.0, 0.9f, 1.f / 15, 0},     // a 1 s gap is clamped
        {11.001, 0.1f, 1.f / 240, 1},  // a 1 ms gap is clamped; the phase wrapped: a new bar
        {11.021, 0.6f, 0.02f, 1},
        {11.041, 0.2f, 0.02f, 1},      // falling back by less than half a bar is not a new bar
        {5.0, 0.95f, 1.f / 60, 1},     // host time going backwards
        {5.02, 0.05f, 0.02f, 2},
    };
    for (const auto& f : frames) {
        // Time and beat are set before Process, and the getters then report the frame just drawn.
        plugin.SetTime(inst, f.hostTime);
        plugin.SetBeat(inst, 120.f, f.barPhase);
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        EXPECT_NEAR(fx->GetFrameDt(), f.frameDt, 1e-5) << f.hostTime;
        EXPECT_EQ(fx->GetBarCount(), f.barCount) << f.hostTime;
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(FramePipeline, ReleaseAndNewGLInitialisationStartClean) {
    HostTexture input(32, 8, testsupport::SolidPixels(32, 8, 0.5f, 0.5f, 0.5f, 1.f));
    HostTarget target(32, 8);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(32, 8);
    ASSERT_NE(inst, nullptr);
    FXBase* fx = Effect(inst);
    plugin.SetParamByName(inst, "Render_Scale", kHalf);
    // Four frames outlast the warm-up, which starts at 2. The phases 0.1, 0.9, 0.1, 0.9 wrap once,
    // at the third frame, so the bar count is above 0 when it is saved.
    for (int i = 0; i < 4; ++i) {
        plugin.SetTime(inst, i / 60.0);
        plugin.SetBeat(inst, 120.f, i % 2 ? 0.9f : 0.1f);
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    }
    EXPECT_EQ(fx->GetMaskField().Warm(), 0);
    const float bars = fx->GetBarCount();
    EXPECT_GT(bars, 0.f);

    const auto before = testsupport::CountGLObjects();
    // GL is released on the effect directly, without Deinstantiate, so the same object and its
    // parameters can be initialised again below.
    ASSERT_EQ(fx->DeInitGL(), FF_SUCCESS);
    EXPECT_EQ(fx->GetScaledTarget(), nullptr);
    EXPECT_FALSE(fx->GetMaskField().HasTargets());
    EXPECT_FALSE(fx->GetPhysicsField().HasTargets());
    EXPECT_LT(testsupport::CountGLObjects().textures, before.textures);

    FFGLViewportStruct vp{0, 0, 32, 8};
    ASSERT_EQ(fx->InitGL(&vp), FF_SUCCESS);
    // The last frame was at 0.05 s. Had that reference survived, the gap of 9.95 s would be
    // clamped to 1/15, so an interval of 1/60 shows it was dropped.
    plugin.SetTime(inst, 10.0);
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_TRUE(fx->GetMaskField().HasTargets());
    EXPECT_EQ(fx->GetMaskField().Warm(), 1) << "warm-up restarted at 2 and ran one frame";
    EXPECT_EQ(fx->GetMotionField().Warm(), 1);
    EXPECT_EQ(fx->GetPhysicsField().Warm(), 1);
    EXPECT_NEAR(fx->GetFrameDt(), 1.f / 60, 1e-6) << "the interval restarts with the targets";
    EXPECT_NE(fx->GetScaledTarget(), nullptr);
    EXPECT_GE(fx->GetBarCount(), bars) << "the bar count carries on";
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(FramePipeline, ResizeReallocatesTheFieldsAtTheNewAspect) {
    FFInstanceID inst = plugin.Instantiate(64, 16);
    ASSERT_NE(inst, nullptr);
    FXBase* fx = Effect(inst);
    {
        HostTexture input(64, 16, testsupport::SolidPixels(64, 16, 0.5f, 0.5f, 0.5f, 1.f));
        HostTarget target(64, 16);
        target.Bind();
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        // The field is 480 texels wide and follows the picture's aspect: 480 · 16/64 = 120. After
        // the resize it is 480 · 24/48 = 240.
        EXPECT_EQ(fx->GetFieldHeight(), 120);
    }
    ASSERT_EQ(plugin.Resize(inst, 48, 24), FF_SUCCESS);
    HostTexture input(48, 24, testsupport::SolidPixels(48, 24, 0.5f, 0.5f, 0.5f, 1.f));
    HostTarget target(48, 24);
    target.Bind();
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_EQ(fx->GetFieldHeight(), 240);
    // The first frame had already used one of the two warm-up steps. Had the count carried on, it
    // would be 0 here.
    EXPECT_EQ(fx->GetMaskField().Warm(), 1) << "new field targets start a new warm-up";
    const auto expected = testsupport::GradeReference({Quantise(0.5f), Quantise(0.5f), Quantise(0.5f), 1.f});
    EXPECT_NEAR(target.Read()[0], expected[0], 1.5f / 255.f);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

}  // namespace
