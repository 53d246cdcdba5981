// Injected GL faults over a whole instance life: instantiate, frames with every feature
// on, de-instantiate. For every kind of fault and every N that the life reaches, the N-th
// call of that kind fails as a driver would fail it. Whatever fails, the host gets no
// crash, no GL object left behind, its GL state back, no GL error pending, and every frame
// either FF_FAIL or a picture that matches the full result or a documented fallback; a
// frame after a failed target allocation draws the full result again.
#include "platform/gl_fault_injection.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::GLFault;
using testsupport::PluginLibrary;

constexpr int kWidth = 32, kHeight = 12, kFrames = 4;

// The feature sets an instance life runs with. A row with debris on ("Debris", "Material")
// belongs here as soon as the pipeline draws debris.
struct FeatureSet {
    const char* name;
    std::vector<std::pair<const char*, float>> params;
};
const FeatureSet kFeatureSets[] = {
    {"every feature, render scale 50%",
     {{"Render_Scale", 3.f}, {"Motion_Mode", 1.f}, {"Motion", 1.f}, {"Scope", 1.f}, {"Edge_Smooth", 0.8f},
      {"Studio_3D", 0.6f}, {"Inertia", 1.f}}},
};

using Picture = std::vector<float>;

struct Life {
    bool instantiated = false;
    std::vector<FFUInt32> results;
    std::vector<Picture> pictures;
};

class GLFaults : public ::testing::TestWithParam<GLFault> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        platform::FailNthGLCall(GLFault::FramebufferIncomplete, 0);
        testsupport::DrainGLErrors();
    }
    void TearDown() override { platform::FailNthGLCall(GLFault::FramebufferIncomplete, 0); }

    // One instance life with the given parameters; checks the host's side of every call.
    Life RunLife(const FeatureSet& features, bool revealOff = false) {
        Life life;
        target_.Bind();
        FFInstanceID inst = plugin_.Instantiate(kWidth, kHeight);
        ExpectCleanGL("instantiate");
        if (!inst) return life;
        life.instantiated = true;
        for (const auto& p : features.params) plugin_.SetParamByName(inst, p.first, p.second);
        if (revealOff) plugin_.SetParamByName(inst, "Motion_Mode", 0.f);
        for (int frame = 0; frame < kFrames; ++frame) {
            // The host's own state: a texture on unit 0, a viewport, its framebuffer.
            target_.Bind();
            glClearColor(0.f, 0.f, 0.f, 0.f);
            glClear(GL_COLOR_BUFFER_BIT);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, stray_.Record().Handle);
            if (frame % 2) glActiveTexture(GL_TEXTURE0 + 3);  // some hosts leave another unit active
            const auto before = testsupport::CaptureGLState();
            plugin_.SetTime(inst, 10.0 + frame / 60.0);
            const FFUInt32 result = plugin_.Process(inst, &input_.Record(), target_.Fbo());
            auto after = testsupport::CaptureGLState();
            auto expected = before;
            expected.program = 0;  // the frame ends with no program bound
            if (result == FF_SUCCESS) {
                expected.textureOnUnit[0] = 0;  // units the frame used are unbound
                expected.activeTexture = GL_TEXTURE0;
            }
            EXPECT_TRUE(after == expected) << "frame " << frame << " answered " << result << "\nexpected "
                                           << expected.Describe() << "\nafter    " << after.Describe();
            ExpectCleanGL("frame");
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, 0);
            EXPECT_TRUE(result == FF_SUCCESS || result == FF_FAIL) << result;
            life.results.push_back(result);
            life.pictures.push_back(result == FF_SUCCESS ? target_.Read() : Picture{});
        }
        EXPECT_EQ(plugin_.Deinstantiate(inst), FF_SUCCESS);
        ExpectCleanGL("de-instantiate");
        return life;
    }

    void ExpectCleanGL(const char* when) { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "GL error left after " << when; }

    static bool Matches(const Picture& a, const Picture& b) {
        if (a.size() != b.size() || a.empty()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 2.5f / 255.f) return false;
        return true;
    }

    static void ExpectPremultiplied(const Picture& p) {
        for (size_t i = 0; i < p.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_LE(p[i + c], p[i + 3] + 1.5f / 255.f) << "colour above alpha at pixel " << i / 4;
    }

    PluginLibrary plugin_{PluginLibrary::InProcessTag{}};
    testsupport::HostTexture input_{kWidth, kHeight, testsupport::SolidPixels(kWidth, kHeight, 0.3f, 0.45f, 0.6f, 0.8f)};
    testsupport::HostTexture stray_{2, 2, testsupport::SolidPixels(2, 2, 1.f, 0.f, 0.f, 1.f)};
    testsupport::HostTarget target_{kWidth, kHeight};
};

TEST_P(GLFaults, EveryNthFailureCostsAtMostTheFeatureOrTheFrame) {
    for (const FeatureSet& features : kFeatureSets) {
        SCOPED_TRACE(features.name);
        // The full result and the documented fallback of motion reveal (the effect without it).
        const Life full = RunLife(features);
        const Life noReveal = RunLife(features, true);
        ASSERT_TRUE(full.instantiated && noReveal.instantiated);
        for (int f = 0; f < kFrames; ++f) {
            ASSERT_EQ(full.results[size_t(f)], FF_SUCCESS);
            ASSERT_FALSE(Matches(full.pictures[size_t(f)], noReveal.pictures[size_t(f)]))
                << "the fallback must be told apart from the full result";
        }
        const auto objects = testsupport::CountGLObjects();

        {
            const GLFault kind = GetParam();
            int reached = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << platform::GLFaultName(kind) << " call " << n << " fails");
                platform::FailNthGLCall(kind, n);
                const Life life = RunLife(features);
                const bool fired = platform::GLFaultFired();
                platform::FailNthGLCall(kind, 0);
                EXPECT_EQ(testsupport::CountGLObjects(), objects) << "GL objects left behind";
                if (!fired) break;
                ++reached;
                const bool compileFault = kind == GLFault::ShaderCompile || kind == GLFault::ProgramLink;
                for (size_t f = 0; f < life.results.size(); ++f) {
                    if (life.results[f] != FF_SUCCESS) continue;
                    const Picture& picture = life.pictures[f];
                    ExpectPremultiplied(picture);
                    EXPECT_TRUE(Matches(picture, full.pictures[f]) || Matches(picture, noReveal.pictures[f]))
                        << "frame " << f << " answered success with a picture that is neither the full result "
                        << "nor the effect without motion reveal";
                }
                // Targets are tried again on the next frame; a program that failed to compile
                // on first use is not, and its feature stays off.
                if (life.instantiated) {
                    const Picture& last = life.pictures.back();
                    EXPECT_EQ(life.results.back(), FF_SUCCESS);
                    EXPECT_TRUE(Matches(last, full.pictures.back()) ||
                                (compileFault && Matches(last, noReveal.pictures.back())))
                        << "the last frame did not recover";
                }
                if (HasFatalFailure()) return;
            }
            EXPECT_GT(reached, 0) << platform::GLFaultName(kind) << " never called";
            std::printf("[          ] %s: %d calls over an instance life\n", platform::GLFaultName(kind), reached);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, GLFaults,
                         ::testing::Values(GLFault::FramebufferIncomplete, GLFault::TextureOutOfMemory,
                                           GLFault::ShaderCompile, GLFault::ProgramLink),
                         [](const ::testing::TestParamInfo<GLFault>& info) {
                             switch (info.param) {
                                 case GLFault::FramebufferIncomplete: return "FramebufferIncomplete";
                                 case GLFault::TextureOutOfMemory: return "TextureOutOfMemory";
                                 case GLFault::ShaderCompile: return "ShaderCompile";
                                 case GLFault::ProgramLink: return "ProgramLink";
                             }
                             return "Unknown";
                         });

}  // namespace
