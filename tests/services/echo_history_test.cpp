// Past frames through the frame pipeline: what echoTex0..3, echoAge and echoCount show an
// effect after captures at the interval, restarts, a still host clock and "Delay".
#include "tests/services/service_effects.h"

#include <cmath>

namespace servicetest {
namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;

constexpr int kW = 32, kH = 8;  // four columns of 8 pixels, echoes below, ages above

// Colour of frame k: distinct 8-bit values so the echoes can be told apart exactly.
Rgba FrameColour(int k) { return {float(10 + 20 * k) / 255.f, float(200 - 15 * k) / 255.f, float(5 * k) / 255.f, 1.f}; }

struct EchoView {
    Rgba picture[4];
    float age[4];
    float count[4];
};

EchoView ReadEchoes(const HostTarget& target) {
    const auto px = target.Read();
    EchoView v{};
    for (int i = 0; i < 4; ++i) {
        v.picture[i] = PixelAt(px, kW, 8 * i + 4, 1);
        const Rgba info = PixelAt(px, kW, 8 * i + 4, 6);
        v.age[i] = info[0];
        v.count[i] = info[1];
    }
    return v;
}

void ExpectColour(const Rgba& got, const Rgba& want, const char* what) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 0.6f / 255.f) << what << " channel " << c;
}

class EchoHistoryTest : public ServiceTest {
protected:
    // Renders frame k (input FrameColour(k)) at host time t and reads what the effect saw.
    EchoView Frame(EffectRun& run, int k, double t) {
        HostTexture input(kW, kH, Solid(kW, kH, FrameColour(k)));
        EXPECT_EQ(run.Frame(input, target, t), FF_SUCCESS);
        return ReadEchoes(target);
    }
    HostTarget target{kW, kH, GL_RGBA32F};
};

TEST_F(EchoHistoryTest, OnePastFrameFillsAllFourSamplersAndCountsOne) {
    ServiceSettings s;
    s.historyCount = 1;
    EffectRun run(kEchoEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());

    struct Step {
        double t;
        int shown;  // frame whose picture every sampler shows
        float age;
    } steps[] = {{1.0, 0, 0.f}, {1.2, 1, 0.f}, {1.25, 1, 0.05f}, {1.35, 3, 0.f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k << " at " << steps[k].t);
        const EchoView v = Frame(run, k, steps[k].t);
        for (int i = 0; i < 4; ++i) {
            ExpectColour(v.picture[i], FrameColour(steps[k].shown), "echo");
            EXPECT_NEAR(v.age[i], steps[k].age, 1e-5f) << "echoAge " << i;
            EXPECT_EQ(v.count[i], 1.f) << "echoCount";
        }
    }
}

TEST_F(EchoHistoryTest, FirstCaptureAndOneAfterALongGapFillEverySlotAtAgeZero) {
    ServiceSettings s;
    s.historyCount = 4;
    EffectRun run(kEchoEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());

    EchoView v = Frame(run, 0, 1.0);
    for (int i = 0; i < 4; ++i) {
        ExpectColour(v.picture[i], FrameColour(0), "first capture");
        EXPECT_EQ(v.age[i], 0.f);
        EXPECT_EQ(v.count[i], 4.f);
    }

    // Two more captures: newest first, the slots not yet written repeat the oldest.
    Frame(run, 1, 1.15);
    v = Frame(run, 2, 1.3);
    const int shown[4] = {2, 1, 0, 0};
    const float ages[4] = {0.f, 0.15f, 0.3f, 0.3f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "echo " << i);
        ExpectColour(v.picture[i], FrameColour(shown[i]), "ring");
        EXPECT_NEAR(v.age[i], ages[i], 1e-5f);
    }

    // 1.8 s without a capture: the ring restarts with the current picture everywhere.
    v = Frame(run, 3, 3.0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "echo " << i);
        ExpectColour(v.picture[i], FrameColour(3), "after the gap");
        EXPECT_EQ(v.age[i], 0.f);
    }
    EXPECT_EQ(run.Effect().GetEchoHistory().WriteIndex(), 0);
}

TEST_F(EchoHistoryTest, DelayZeroMeansTwentyMilliseconds) {
    ServiceSettings s;
    s.historyCount = 2;
    s.delayParam = true;
    EffectRun run(kEchoEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());
    run.SetParam("Delay", 0.f);

    Frame(run, 0, 1.0);
    EchoView v = Frame(run, 1, 1.015);  // 15 ms: too soon
    ExpectColour(v.picture[0], FrameColour(0), "15 ms later");
    EXPECT_NEAR(v.age[0], 0.015f, 1e-5f);
    v = Frame(run, 2, 1.025);  // 25 ms after the last capture
    ExpectColour(v.picture[0], FrameColour(2), "25 ms later, newest");
    ExpectColour(v.picture[1], FrameColour(0), "25 ms later, older");
    EXPECT_NEAR(v.age[1], 0.025f, 1e-5f);
}

TEST_F(EchoHistoryTest, AStillHostClockCapturesOnlyTheFirstFrame) {
    ServiceSettings s;
    s.historyCount = 2;
    s.delayParam = true;
    EffectRun run(kEchoEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());
    run.SetParam("Delay", 0.f);
    const long long before = run.Effect().GetEchoHistory().CaptureCount();
    for (int k = 0; k < 4; ++k) {
        const EchoView v = Frame(run, k, 5.0);
        ExpectColour(v.picture[0], FrameColour(0), "still clock");
        ExpectColour(v.picture[1], FrameColour(0), "still clock");
        EXPECT_EQ(v.age[0], 0.f);
    }
    EXPECT_EQ(run.Effect().GetEchoHistory().CaptureCount() - before, 1);
}

TEST_F(EchoHistoryTest, HalfASecondDelayAtSixtyFramesPerSecondCapturesEveryThirtiethFrame) {
    ServiceSettings s;
    s.historyCount = 4;
    s.delayParam = true;
    EffectRun run(kEchoEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());
    run.SetParam("Delay", 0.5f);

    const auto& history = run.Effect().GetEchoHistory();
    std::vector<int> captured;
    long long captures = history.CaptureCount();
    for (int n = 0; n <= 60; ++n) {
        const EchoView v = Frame(run, n % 8, 1.0 + n / 60.0);
        if (history.CaptureCount() != captures) captured.push_back(n);
        captures = history.CaptureCount();
        // Between captures the newest past frame ages by 1/60 s per frame.
        ASSERT_NEAR(v.age[0], float(n % 30) / 60.f, 1e-4f) << "frame " << n;
    }
    EXPECT_EQ(captured, (std::vector<int>{0, 30, 60}));
}

TEST_F(EchoHistoryTest, AnEchoHoldsOnlyTheVisiblePictureStretchedOverItself) {
    ServiceSettings s;
    s.historyCount = 1;
    EffectRun run(kEchoEffect, s, kW, kH);
    ASSERT_TRUE(run.Ready());
    // 12 × 6 visible in a 16 × 8 texture whose padding is transparent black: red on the
    // left half, blue on the right.
    const int vw = 12, vh = 6;
    std::vector<float> picture(size_t(vw) * vh * 4);
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) {
            float* p = &picture[(size_t(y) * vw + x) * 4];
            p[0] = x < vw / 2 ? 1.f : 0.f;
            p[2] = x < vw / 2 ? 0.f : 1.f;
            p[3] = 1.f;
        }
    HostTexture input(vw, vh, picture, 16, 8);
    ASSERT_EQ(run.Frame(input, target, 1.0), FF_SUCCESS);
    const auto px = target.Read();
    // Column 0 spans the whole echo. At 0.8 of its width the visible picture is blue; a
    // copy of the whole texture would show the padding there.
    const Rgba left = PixelAt(px, kW, 1, 1), right = PixelAt(px, kW, 6, 1);
    EXPECT_NEAR(left[0], 1.f, 1e-3f);
    EXPECT_NEAR(right[2], 1.f, 1e-3f) << "the padding of the input texture reached the echo";
    EXPECT_NEAR(right[3], 1.f, 1e-3f);
}

}  // namespace
}  // namespace servicetest
