// The state memory through the frame pipeline: iterations per frame, each reading the
// previous one, the main pass reading the newest, restarts and stateDt on time jumps and
// gaps, and values that never go below zero.
#include "tests/services/service_effects.h"

namespace servicetest {
namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;

constexpr int kW = 16, kH = 8;  // memory cell on the left, stateDt and stateTexel on the right

struct StateView {
    Rgba cell;       // r passes so far, g pass chain of this frame, b stateDt seen by the pass, a floor test
    Rgba mainSide;   // stateDt, stateTexel.x, stateTexel.y, 1 as the main pass sees them
};

class StatePassTest : public ServiceTest {
protected:
    StateView Frame(EffectRun& run, double t) {
        EXPECT_EQ(run.Frame(input, target, t), FF_SUCCESS);
        const auto px = target.Read();
        return {PixelAt(px, kW, 3, 4), PixelAt(px, kW, 12, 4)};
    }
    HostTexture input{kW, kH, Solid(kW, kH, {0.5f, 0.5f, 0.5f, 1.f})};
    HostTarget target{kW, kH, GL_RGBA32F};
};

TEST_F(StatePassTest, ThreeIterationsPerFrameEachReadTheOneBefore) {
    ServiceSettings s;
    s.state = true;
    s.stateIterations = 3;
    EffectRun run(kStateEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());

    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const StateView v = Frame(run, 1.0 + frame / 60.0);
        EXPECT_EQ(v.cell[0], float(3 * frame)) << "passes so far: the main pass reads the third of each frame";
        EXPECT_EQ(v.cell[1], 27.f) << "stateIter 0, 1, 2 in order, each reading the previous output";
        EXPECT_EQ(v.cell[3], 0.f) << "memory went below zero";
        EXPECT_FLOAT_EQ(v.mainSide[1], 1.f / kW);
        EXPECT_FLOAT_EQ(v.mainSide[2], 1.f / kH);
    }
    EXPECT_EQ(run.Effect().GetStatePass().Size(), (fields::TargetSize{kW, kH}));
}

TEST_F(StatePassTest, JumpsAndGapsInHostTimeSetStateDtAndRestartTheMemory) {
    ServiceSettings s;
    s.state = true;
    EffectRun run(kStateEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());

    const struct {
        double t;
        float dt;
        float passes;  // 1 after a restart
        const char* what;
    } steps[] = {
        {10.0, 1.f / 60.f, 1.f, "first frame"},
        {10.5, 1.f / 15.f, 2.f, "0.5 s gap, clamped"},
        {12.5, 1.f / 60.f, 1.f, "2 s jump clears"},
        {12.501, 1.f / 240.f, 2.f, "1 ms gap, clamped"},
        {12.521, 0.02f, 3.f, "20 ms as it is"},
        {13.5, 1.f / 15.f, 4.f, "just under 1 s keeps the memory"},
        {13.0, 1.f / 60.f, 1.f, "time going backwards clears"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const StateView v = Frame(run, step.t);
        EXPECT_NEAR(v.mainSide[0], step.dt, 1e-6f) << "stateDt of the main pass";
        EXPECT_NEAR(v.cell[2], step.dt, 1e-4f) << "stateDt of the state pass";
        EXPECT_EQ(v.cell[0], step.passes);
        EXPECT_EQ(v.cell[3], 0.f);
        EXPECT_EQ(run.Effect().GetStatePass().LastTime(), step.t);
    }
}

TEST_F(StatePassTest, TheMemorySeesTheBarCountBeforeTheMainPassAdvancesIt) {
    // The memory keeps the beat clock it was given; the main pass shows it beside its own.
    const char* const kBeatEffect = R"(// beat clock in the memory; no inertia
vec4 fxState(vec2 uv)
{
    return vec4(beatClock, 0.0, 0.0, 1.0);
}
void main()
{
    fragColor = vec4(stateCell(i_uv / maxUV).r, beatClock, 0.0, 1.0);
}
)";
    ServiceSettings s;
    s.state = true;
    EffectRun run(kBeatEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());

    const struct {
        float phase, memory, main;
    } steps[] = {{0.9f, 0.9f, 0.9f}, {0.1f, 0.1f, 1.1f}, {0.3f, 1.3f, 1.3f}};
    double t = 1.0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "bar phase " << step.phase);
        run.Effect().SetBeatInfo(120.f, step.phase);
        ASSERT_EQ(run.Frame(input, target, t += 1.0 / 60.0), FF_SUCCESS);
        const Rgba seen = PixelAt(target.Read(), kW, 4, 4);
        EXPECT_NEAR(seen[0], step.memory, 1e-3f) << "beat clock of the state pass";
        EXPECT_NEAR(seen[1], step.main, 1e-6f) << "beat clock of the main pass";
    }
}

}  // namespace
}  // namespace servicetest
