// The GL call budget of a warm frame, counted through the plugin's own GL function table
// (platform/gl_call_counter.h, installed in this program only): in the three
// configurations the benchmark reports (defaults, every feature, debris alone), a warm
// frame makes, frees, fills or compiles no GL object, waits for nothing, and asks the GL
// for at most kMaxStateQueries values (glGet*, glIs*; glGetError apart). State queries make
// the calling thread wait for a driver's worker thread (threaded desktop drivers, Mesa's
// glthread); a host calls many effects per frame, so they add up across its chain. Debris
// in a material with glow layers (Sparks) reads two more draw buffers' blending and mask:
// its limit is four more.
#include "debris/debris_system.h"
#include "ffgl/parallel_compile.h"
#include "framework/fx_base.h"
#include "platform/gl_call_counter.h"
#include "tests/debris/debris_test_util.h"
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Frames run on the host's clock, and wait for the programs that change the picture (as
// ffgl-render does), so every configuration is warm after the same frames whatever the
// compile speed.
const bool kHostTimeClock = [] { return ::setenv("FX_DEMO_CLOCK", "1", 1) == 0; }();

constexpr long kMaxStateQueries = 20;
constexpr int kWarmUpFrames = 14, kCountedFrames = 6;

using platform::GLCallCounter;
using platform::GLCallCounts;
using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

struct BudgetCase {
    const char* name;
    std::vector<std::pair<const char*, float>> params;
    bool debris;
    int width, height;
    long maxStateQueries = kMaxStateQueries;
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::pair<const char*, float>> kEveryFeature = {
    {"Motion_Mode", 1.f}, {"Studio_3D", 1.f}, {"Volume_3D", 0.5f}, {"Scope", 1.f},
    {"Material", 2.f},    {"Debris", 1.f},    {"Inertia", 1.5f}};
const std::vector<std::pair<const char*, float>> kDebrisAlone = {{"Scope", 1.f}, {"Material", 2.f}, {"Debris", 1.f}};
// Sparks draws into the glow layers, draw buffers 2 and 3: their blending and mask are
// read as well, two queries each.
const std::vector<std::pair<const char*, float>> kSparks = {{"Scope", 1.f}, {"Material", 9.f}, {"Debris", 1.f}};

class WarmFrameBudget : public ::testing::TestWithParam<BudgetCase> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }
    void TearDown() override { GLCallCounter::Uninstall(); }
};

int LivePieces(FFInstanceID inst) {
    const debristest::Pieces pieces = debristest::ReadPieces(testsupport::FrameworkOf(inst)->GetDebris().State());
    return int(std::count_if(pieces.begin(), pieces.end(), [](const debristest::Piece& p) { return p.life > 0.f; }));
}

TEST_P(WarmFrameBudget, NoObjectWorkNoWaitAndFewStateQueries) {
    ASSERT_TRUE(kHostTimeClock);
    const BudgetCase& c = GetParam();
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
    HostTarget target(c.width, c.height);
    FFInstanceID inst = plugin.Instantiate(c.width, c.height);
    ASSERT_NE(inst, nullptr);
    // The GL functions are loaded for good by now (on the first instance).
    GLCallCounter::Install();
    for (const auto& p : c.params) ASSERT_EQ(plugin.SetParamByName(inst, p.first, p.second), FF_SUCCESS) << p.first;

    std::vector<GLCallCounts> counted;
    int mostPieces = 0;
    for (int f = 0; f < kWarmUpFrames + kCountedFrames; ++f) {
        HostTexture input(c.width, c.height, testsupport::KeyedSubject(c.width, c.height, f));
        target.Bind();
        plugin.SetTime(inst, f / 30.0);
        const bool count = f >= kWarmUpFrames;
        if (count) GLCallCounter::Start();
        ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS) << "frame " << f;
        if (count) counted.push_back(GLCallCounter::Stop());
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f;
        if (count && c.debris) mostPieces = std::max(mostPieces, LivePieces(inst));
    }
    GLCallCounter::Uninstall();
    if (c.debris) {
        EXPECT_GT(mostPieces, 4) << "too few pieces in flight for the debris passes to count";
    }

    for (size_t i = 0; i < counted.size(); ++i) {
        const GLCallCounts& n = counted[i];
        SCOPED_TRACE(testing::Message() << c.name << ", warm frame " << kWarmUpFrames + int(i) << ": " << n.calls
                                        << " GL calls, " << n.draws << " draws");
        EXPECT_GT(n.draws, 0);
        EXPECT_EQ(n.objects, 0) << "objects made, freed, filled or compiled: "
                                << n.Describe(GLCallCounts::Kind::kObjects);
        EXPECT_EQ(n.waits, 0) << "calls that wait for the GPU: " << n.Describe(GLCallCounts::Kind::kWaits);
        EXPECT_LE(n.stateQueries, c.maxStateQueries)
            << "state queries: " << n.Describe(GLCallCounts::Kind::kStateQueries);
    }
    const GLCallCounts& last = counted.back();
    std::printf("[ budget   ] %s %dx%d: %ld GL calls, %ld draws, %ld state queries, %ld glGetError, %ld objects, "
                "%ld waits per warm frame\n             state queries: %s\n",
                c.name, c.width, c.height, last.calls, last.draws, last.stateQueries, last.errorChecks, last.objects,
                last.waits, last.Describe(GLCallCounts::Kind::kStateQueries).c_str());
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

// 320 × 180 is ffgl-render's size; the taller output has more debris bands, and a state
// query per band would show there.
INSTANTIATE_TEST_SUITE_P(
    Configurations, WarmFrameBudget,
    ::testing::Values(BudgetCase{"defaults", {}, false, 320, 180},
                      BudgetCase{"everyFeature", kEveryFeature, true, 320, 180},
                      BudgetCase{"debrisAlone", kDebrisAlone, true, 320, 180},
                      BudgetCase{"debrisAloneTall", kDebrisAlone, true, 240, 400},
                      BudgetCase{"debrisSparks", kSparks, true, 320, 180, kMaxStateQueries + 4}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

}  // namespace
