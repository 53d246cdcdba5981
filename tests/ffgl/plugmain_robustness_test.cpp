// plugMain under hostile input: every function code with null, small numbers, floats
// passed by value, zeroed structures and structures full of random bytes, with no
// instance, a live one and a stale one. Nothing may crash, leave a GL error behind or
// poison the instance: afterwards it still draws the grade.
#include "tests/support/egl_context.h"
#include "tests/support/grade_reference.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using testsupport::PluginLibrary;

TEST(PlugMainRobustness, HostileCallsNeitherCrashNorPoisonTheInstance) {
    testsupport::MainContext();
    testsupport::DrainGLErrors();
    PluginLibrary plugin;
    testsupport::HostTexture input(32, 8, testsupport::SolidPixels(32, 8, 0.5f, 0.5f, 0.5f, 1.f));
    testsupport::HostTarget target(32, 8);
    target.Bind();
    FFInstanceID inst = plugin.Instantiate(32, 8);
    ASSERT_NE(inst, nullptr);

    std::mt19937 random(1234);
    std::vector<unsigned char> zeroes(256, 0), noise(256);
    int stale = 0;
    for (int round = 0; round < 4; ++round) {
        for (auto& b : noise) b = (unsigned char)(random() & 0xFF);
        for (FFUInt32 code = 0; code <= 60; ++code) {
            if (code == FF_DEINSTANTIATE_GL) continue;  // tried last, on its own
            for (FFInstanceID id : {FFInstanceID(nullptr), inst, FFInstanceID(&stale)}) {
                const FFUInt32 numbers[] = {0u, 1u, 7u, 0x3F800000u, 0xFFFFFFFFu};
                for (FFUInt32 n : numbers) {
                    FFMixed r = plugin.Call(code, n, id);
                    if (code == FF_INSTANTIATE_GL && r.PointerValue && r.PointerValue != FF_FAIL_POINTER)
                        plugin.Deinstantiate(r.PointerValue);
                }
                for (const void* p : {static_cast<const void*>(zeroes.data()), static_cast<const void*>(noise.data())}) {
                    FFMixed r = plugin.CallPtr(code, p, id);
                    if (code == FF_INSTANTIATE_GL && r.PointerValue && r.PointerValue != FF_FAIL_POINTER)
                        plugin.Deinstantiate(r.PointerValue);
                }
                target.Bind();
                ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "code " << code;
            }
        }
    }
    // Numbers that are not numbers are refused rather than stored.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(plugin.SetParam(inst, 15, nan), FF_FAIL);
    EXPECT_EQ(plugin.SetParam(inst, 16, std::numeric_limits<float>::infinity()), FF_FAIL);
    EXPECT_EQ(plugin.SetTime(inst, std::numeric_limits<double>::quiet_NaN()), FF_FAIL);
    EXPECT_EQ(plugin.SetBeat(inst, nan, 0.5f), FF_FAIL);

    // The instance still works once the host behaves again.
    static const float kDefaults[] = {0.8f, 0.35f, 1.15f, 0.5f, 0.f, 1.f, 0.f, 1.f, 0.6f, 0.92f, 0.f,
                                      0.35f, 1.f, 1.f, 0.f, 0.8f, 1.f, 0.f, 0.f, 0.12f, 0.f};
    for (FFUInt32 i = 0; i < 21; ++i) ASSERT_EQ(plugin.SetParam(inst, i, kDefaults[i]), FF_SUCCESS);
    FFGLViewportStruct vp{0, 0, 32, 8};
    ASSERT_EQ(plugin.CallPtr(FF_RESIZE, &vp, inst).UIntValue, FF_SUCCESS);
    for (int frame = 0; frame < 3; ++frame) {
        plugin.SetTime(inst, 100.0 + frame / 60.0);
        target.Bind();
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    }
    const auto expected = testsupport::GradeReference({128 / 255.f, 128 / 255.f, 128 / 255.f, 1.f});
    const auto out = target.Read();
    for (size_t i = 0; i < out.size(); i += 4)
        for (size_t c = 0; c < 4; ++c) ASSERT_NEAR(out[i + c], expected[c], 1.5f / 255.f) << "pixel " << i / 4;
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_FAIL) << "a handle is dead once de-instantiated";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
