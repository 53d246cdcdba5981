// Injected GL faults over a whole instance life: instantiate, frames with every feature
// on, de-instantiate. For every kind of fault and every N that the life reaches, the N-th
// call of that kind fails as a driver would fail it. Whatever fails, the host gets no
// crash, no GL object left behind, its GL state back, no GL error pending, and every frame
// either FF_FAIL or a picture that matches the full result or a documented fallback; a
// frame after a failed target allocation draws the full result again.
#include "ffgl/plugin.h"
#include "framework/fx_base.h"
#include "platform/gl_fault_injection.h"
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::GLFault;
using testsupport::HostTexture;
using testsupport::FrameworkOf;
using testsupport::PluginLibrary;


constexpr int kWidth = 32, kHeight = 12, kFrames = 4;

// A life with one feature switched off, for the whole life or for one frame: the picture
// the design allows when that feature could not run. A program that failed to build loses
// its feature for the instance's life; a target that could not be made skips the feature
// for that frame, exactly as if it had been switched off for that frame.
struct Fallback {
    const char* name;
    const char* param;
    float value;
    int onlyFrame;       // -1: every frame
    int mustDifferFrom;  // the full result differs from this fallback from this frame on
};

// The feature sets an instance life runs with. With a moving subject, a frame that fails
// leaves the motion and body history of later frames different from the full life's; so
// there frames after an FF_FAIL are checked for valid colour, and the last one for debris
// drawn again.
struct FeatureSet {
    const char* name;
    std::vector<std::pair<const char*, float>> params;
    bool movingSubject;  // a keyed subject moving across the picture, else a still picture
    std::vector<Fallback> fallbacks;
    float tolerance;     // per channel, between pictures that must match
};

// Debris needs a few frames of motion before pieces break off; until then the full result
// and the one without debris agree. A frame without debris leaves the pieces one step
// behind from then on.
std::vector<Fallback> DebrisFallbacks() {
    std::vector<Fallback> f{{"without debris", "Material", 0.f, -1, kFrames - 1}};
    for (int k = 0; k < kFrames; ++k) f.push_back({"debris skipped on one frame", "Material", 0.f, k, kFrames});
    return f;
}

const FeatureSet kFeatureSets[] = {
    {"every feature, render scale 50%",
     {{"Render_Scale", 3.f}, {"Motion_Mode", 1.f}, {"Motion", 1.f}, {"Scope", 1.f}, {"Edge_Smooth", 0.8f},
      {"Studio_3D", 0.6f}, {"Inertia", 1.f}},
     false,
     {{"without motion reveal", "Motion_Mode", 0.f, -1, 0}},
     2.5f / 255.f},
    // Edge stabilisation and reveal are the row above: a frame that skips them here would
    // change the colours the debris pieces carry from then on.
    {"debris from a moving subject, render scale 50%",
     {{"Render_Scale", 3.f}, {"Motion_Mode", 0.f}, {"Scope", 1.f}, {"Edge_Smooth", 0.f}, {"Studio_3D", 0.6f},
      {"Inertia", 1.f}, {"Material", 2.f}, {"Debris", 0.8f}},
     true,
     DebrisFallbacks(),
     2.5f / 255.f},
};

using Picture = std::vector<float>;

struct Life {
    bool instantiated = false;
    std::vector<FFUInt32> results;
    std::vector<Picture> pictures;
    bool debrisRanLast = false;  // the last frame drew through the debris
};

class GLFaults : public ::testing::TestWithParam<GLFault> {
protected:
    static void SetUpTestSuite() {
        // Shader time follows the host's time, not the wall clock, so two lives with the
        // same frames give the same bytes.
        setenv("FX_DEMO_CLOCK", "1", 1);
        testsupport::MainContext();
    }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        platform::FailNthGLCall(GLFault::FramebufferIncomplete, 0);
        testsupport::DrainGLErrors();
    }
    void TearDown() override { platform::FailNthGLCall(GLFault::FramebufferIncomplete, 0); }

    // One instance life with the given parameters; checks the host's side of every call.
    Life RunLife(const FeatureSet& features, const Fallback* fallback = nullptr) {
        Life life;
        target_.Bind();
        FFInstanceID inst = plugin_.Instantiate(kWidth, kHeight);
        ExpectCleanGL("instantiate");
        if (!inst) return life;
        life.instantiated = true;
        for (const auto& p : features.params) plugin_.SetParamByName(inst, p.first, p.second);
        auto planned = [&](const char* name) {
            for (const auto& p : features.params)
                if (std::strcmp(p.first, name) == 0) return p.second;
            return 0.f;
        };
        for (int frame = 0; frame < kFrames; ++frame) {
            if (fallback && (fallback->onlyFrame < 0 || fallback->onlyFrame == frame))
                plugin_.SetParamByName(inst, fallback->param, fallback->value);
            else if (fallback && fallback->onlyFrame + 1 == frame)
                plugin_.SetParamByName(inst, fallback->param, planned(fallback->param));
            // The host's own state: a texture on unit 0, a viewport, its framebuffer.
            target_.Bind();
            glClearColor(0.f, 0.f, 0.f, 0.f);
            glClear(GL_COLOR_BUFFER_BIT);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, stray_.Record().Handle);
            if (frame % 2) glActiveTexture(GL_TEXTURE0 + 3);  // some hosts leave another unit active
            const auto before = testsupport::CaptureGLState();
            plugin_.SetTime(inst, 10.0 + frame / 60.0);
            const HostTexture& input = features.movingSubject ? *moving_[size_t(frame)] : input_;
            const FFUInt32 result = plugin_.Process(inst, &input.Record(), target_.Fbo());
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
            life.debrisRanLast = result == FF_SUCCESS && FrameworkOf(inst)->UsedDebrisTarget();
        }
        EXPECT_EQ(plugin_.Deinstantiate(inst), FF_SUCCESS);
        ExpectCleanGL("de-instantiate");
        return life;
    }


    void ExpectCleanGL(const char* when) { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "GL error left after " << when; }

    static bool Matches(const Picture& a, const Picture& b, float tolerance = 2.5f / 255.f) {
        if (a.size() != b.size() || a.empty()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > tolerance) return false;
        return true;
    }

    static void ExpectPremultiplied(const Picture& p) {
        for (size_t i = 0; i < p.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_LE(p[i + c], p[i + 3] + 1.5f / 255.f) << "colour above alpha at pixel " << i / 4;
    }

    static std::vector<std::unique_ptr<HostTexture>> MovingSubject() {
        std::vector<std::unique_ptr<HostTexture>> frames;
        for (int f = 0; f < kFrames; ++f)
            frames.push_back(std::make_unique<HostTexture>(kWidth, kHeight, testsupport::KeyedSubject(kWidth, kHeight, f)));
        return frames;
    }

    PluginLibrary plugin_{PluginLibrary::InProcessTag{}};
    std::vector<std::unique_ptr<HostTexture>> moving_ = MovingSubject();
    testsupport::HostTexture input_{kWidth, kHeight, testsupport::SolidPixels(kWidth, kHeight, 0.3f, 0.45f, 0.6f, 0.8f)};
    testsupport::HostTexture stray_{2, 2, testsupport::SolidPixels(2, 2, 1.f, 0.f, 0.f, 1.f)};
    testsupport::HostTarget target_{kWidth, kHeight};
};

TEST_P(GLFaults, EveryNthFailureCostsAtMostTheFeatureOrTheFrame) {
    for (const FeatureSet& features : kFeatureSets) {
        SCOPED_TRACE(features.name);
        // The full result and the documented fallbacks, each told apart from the full result.
        const Life full = RunLife(features);
        ASSERT_TRUE(full.instantiated);
        for (int f = 0; f < kFrames; ++f) ASSERT_EQ(full.results[size_t(f)], FF_SUCCESS);
        std::vector<Life> fallbacks;
        for (const Fallback& fallback : features.fallbacks) {
            fallbacks.push_back(RunLife(features, &fallback));
            const Life& life = fallbacks.back();
            ASSERT_TRUE(life.instantiated);
            for (int f = 0; f < kFrames; ++f) {
                ASSERT_EQ(life.results[size_t(f)], FF_SUCCESS);
                if (f >= fallback.mustDifferFrom) {
                    ASSERT_FALSE(Matches(full.pictures[size_t(f)], life.pictures[size_t(f)], features.tolerance))
                        << "frame " << f << ": the fallback \"" << fallback.name
                        << "\" must be told apart from the full result";
                }
            }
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
                auto matchesFallback = [&](size_t f, bool wholeLife) {
                    for (size_t i = 0; i < fallbacks.size(); ++i)
                        if ((features.fallbacks[i].onlyFrame < 0) == wholeLife &&
                            Matches(life.pictures[f], fallbacks[i].pictures[f], features.tolerance))
                            return true;
                    return false;
                };
                bool failedFrame = false;
                for (size_t f = 0; f < life.results.size(); ++f) {
                    if (life.results[f] != FF_SUCCESS) {
                        failedFrame = true;
                        continue;
                    }
                    const Picture& picture = life.pictures[f];
                    ExpectPremultiplied(picture);
                    if (features.movingSubject && failedFrame) continue;
                    EXPECT_TRUE(Matches(picture, full.pictures[f], features.tolerance) || matchesFallback(f, true) ||
                                matchesFallback(f, false))
                        << "frame " << f << " answered success with a picture that is neither the full result "
                        << "nor a documented fallback";
                }
                // Targets are tried again on the next frame; a program that failed to compile
                // on first use is not, and its feature stays off.
                if (life.instantiated) {
                    const size_t last = life.pictures.size() - 1;
                    EXPECT_EQ(life.results.back(), FF_SUCCESS);
                    if (features.movingSubject) {
                        EXPECT_TRUE(life.debrisRanLast || compileFault) << "no debris at the end";
                    }
                    if (!(features.movingSubject && failedFrame)) {
                        EXPECT_TRUE(Matches(life.pictures[last], full.pictures[last], features.tolerance) || matchesFallback(last, false) ||
                                    (compileFault && matchesFallback(last, true)))
                            << "the last frame did not recover";
                    }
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
                                 case GLFault::DrawRejected: return "DrawRejected";
                             }
                             return "Unknown";
                         });

}  // namespace
