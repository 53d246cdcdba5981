// The GL state a frame leaves for the host, in every feature combination the parameters
// reach, and the GL objects an instance leaves behind over many lifetimes.
#include "ffgl/shader.h"
#include "framework/fx_base.h"
#include "shaders/pass_vertex_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/grade_reference.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::CaptureGLState;
using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

// Plays the host around the plugin: sets up GL state, processes frames and compares what is left
// with what was there before. All tests share one GL context, so each must leave it usable for the
// next. Three of them run the plugin inside the test process and check restored state, a host with
// stray bindings, and an output large enough for the separate inertia pass. The last loads the
// built binary and compares GL object counts around a hundred instance lifetimes.
class GLStateAroundFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    // GL keeps an error until it is read, so one left by an earlier test would otherwise fail the
    // glGetError checks here.
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }
};

// Five settings with two values each make 32 combinations, and two frames each make 64. One
// instance goes through them all, so the switch from one combination to the next is covered as
// well.
TEST_F(GLStateAroundFrames, EveryFeatureCombinationRestoresTheHostState) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    const int w = 40, h = 10;
    HostTexture input(w, h, testsupport::SolidPixels(w, h, 0.4f, 0.5f, 0.6f, 1.f), 44, 16);
    // The target is 44 x 14 and the 40 x 10 viewport starts at (2, 1), leaving a margin on every
    // side. A frame that put the viewport back at the origin or at the target's size would not
    // match.
    HostTarget target(w + 4, h + 4);
    FFInstanceID inst = plugin.Instantiate(w, h, 2, 1);
    ASSERT_NE(inst, nullptr);

    int frame = 0;
    for (float scale : {1.f, 3.f})
        for (float motionMode : {0.f, 1.f})
            for (float scope : {0.f, 1.f})
                for (float studio : {0.f, 0.6f})
                    for (float inertia : {0.f, 1.f}) {
                        SCOPED_TRACE(testing::Message() << "scale " << scale << " motion " << motionMode << " scope "
                                                        << scope << " studio " << studio << " inertia " << inertia);
                        plugin.SetParamByName(inst, "Render_Scale", scale);
                        plugin.SetParamByName(inst, "Motion_Mode", motionMode);
                        plugin.SetParamByName(inst, "Scope", scope);
                        plugin.SetParamByName(inst, "Studio_3D", studio);
                        plugin.SetParamByName(inst, "Inertia", inertia);
                        // The first frame comes right after a settings change, the second with the
                        // settings unchanged. The frame counter runs on across combinations, so
                        // time never steps back.
                        for (int i = 0; i < 2; ++i, ++frame) {
                            glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
                            glViewport(2, 1, w, h);
                            // Differs from GL's initial clear colour of all zeros, so resetting to
                            // defaults cannot pass for restoring the host's value.
                            glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
                            const auto before = CaptureGLState();
                            plugin.SetTime(inst, frame / 60.0);
                            ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
                            const auto after = CaptureGLState();
                            // Fatal, so the run stops at the first combination that breaks, which
                            // the trace above names.
                            ASSERT_TRUE(after == before) << "before " << before.Describe() << "\nafter  " << after.Describe();
                            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                        }
                    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

// Unlike the test above, this one does not expect the host's bindings back: after the frame the
// program and the texture on unit 0 are both 0 and unit 0 is active, whatever the host had bound.
TEST_F(GLStateAroundFrames, AHostThatLeavesStateBehindStillGetsTheGradeAndACleanExit) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    HostTexture input(8, 8, testsupport::SolidPixels(8, 8, 0.5f, 0.5f, 0.5f, 1.f));
    HostTexture stray(2, 2, testsupport::SolidPixels(2, 2, 1, 0, 0, 1));
    HostTarget target(8, 8);
    ffglex::FFGLShader hostProgram;
    ASSERT_TRUE(hostProgram.Compile(shaders::kPassVertexShader,
                                    "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"));
    FFInstanceID inst = plugin.Instantiate(8, 8);
    ASSERT_NE(inst, nullptr);

    target.Bind();
    glUseProgram(hostProgram.GetGLID());
    glActiveTexture(GL_TEXTURE0 + 2);
    glBindTexture(GL_TEXTURE_2D, stray.Record().Handle);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, stray.Record().Handle);
    glBindTexture(0x1234, 0);  // leaves GL_INVALID_ENUM pending, as hosts sometimes do
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);

    GLint program = -1, active = -1, unit0 = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(active, GLint(GL_TEXTURE0));
    EXPECT_EQ(unit0, 0);
    // The host's own error may still be pending, so the queue is emptied and not checked.
    testsupport::DrainGLErrors();
    // The input's 0.5 is stored in 8 bits as 128, since 0.5 * 255 = 127.5 rounds up, so the
    // reference starts from 128 / 255. The tolerance of 1.5 / 255 allows one 8-bit step plus
    // rounding.
    const auto expected = testsupport::GradeReference({128 / 255.f, 128 / 255.f, 128 / 255.f, 1.f});
    const auto out = target.Read();
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[size_t(c)], expected[size_t(c)], 1.5f / 255.f);
    // The test put its own texture on unit 2, so it takes it off itself and makes unit 0 active
    // again for the tests that follow.
    glActiveTexture(GL_TEXTURE0 + 2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    hostProgram.FreeGLResources();
}

TEST_F(GLStateAroundFrames, BigOutputLowPassesTheInertiaOnceAndRestoresState) {
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    const int w = 2100, h = 2000;  // 4.2 million render pixels
    HostTexture input(64, 64, testsupport::SolidPixels(64, 64, 0.5f, 0.5f, 0.5f, 1.f));
    HostTarget target(w, h);
    FFInstanceID inst = plugin.Instantiate(w, h);
    ASSERT_NE(inst, nullptr);
    // The instance ID is an untyped pointer, so it is first cast back to the plugin base class;
    // only from there can dynamic_cast reach FXBase.
    auto* fx = dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(inst));
    target.Bind();
    const auto before = CaptureGLState();
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    EXPECT_TRUE(fx->IsBigOutput());
    // With Render_Scale left at its default, a big output is still rendered at full size, so the
    // picture checked below is not an enlarged one.
    EXPECT_FLOAT_EQ(fx->GetRenderScale(), 1.f);
    const auto after = CaptureGLState();
    EXPECT_TRUE(after == before) << "before " << before.Describe() << "\nafter  " << after.Describe();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto out = target.Read();
    const auto expected = testsupport::GradeReference({128 / 255.f, 128 / 255.f, 128 / 255.f, 1.f});
    // Index of the middle pixel's red value: (1000 * 2100 + 1050) * 4 = 8404200, with four floats
    // per pixel.
    const size_t centre = (size_t(h / 2) * w + w / 2) * 4;
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[centre + size_t(c)], expected[size_t(c)], 1.5f / 255.f);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(GLStateAroundFrames, NoObjectLeaksOverAHundredInstanceLifetimes) {
    PluginLibrary plugin;  // the built binary, as a host loads it
    // A wide picture keeps the 480-texel-wide fields short, and the test quick.
    HostTexture input(48, 12, testsupport::SolidPixels(48, 12, 0.3f, 0.6f, 0.2f, 1.f));
    HostTarget target(48, 12);
    // Bound once for all hundred frames, which relies on each frame leaving the host's framebuffer
    // and viewport as it found them.
    target.Bind();
    // A long-lived instance keeps the shared programs cached, as in a host composition.
    FFInstanceID keeper = plugin.Instantiate(48, 12);
    ASSERT_NE(keeper, nullptr);
    // Counted with the keeper, the input and the target already alive, so their objects are in
    // both counts and cancel out.
    const auto before = testsupport::CountGLObjects();
    for (int cycle = 0; cycle < 100; ++cycle) {
        FFInstanceID inst = plugin.Instantiate(48, 12);
        ASSERT_NE(inst, nullptr) << cycle;
        // Every target kind: scaled pass, stabilisation and reveal.
        plugin.SetParamByName(inst, "Render_Scale", cycle % 2 ? 3.f : 0.f);
        plugin.SetParamByName(inst, "Motion_Mode", 1.f);
        plugin.SetParamByName(inst, "Scope", 1.f);
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        ASSERT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    }
    // Must come before the keeper is released, or the objects that go with it would lower the
    // second count and could hide a leak.
    const auto after = testsupport::CountGLObjects();
    EXPECT_EQ(after, before) << "before: " << before.Describe() << "\nafter:  " << after.Describe();
    EXPECT_EQ(plugin.Deinstantiate(keeper), FF_SUCCESS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
