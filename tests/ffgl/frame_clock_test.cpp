// The shaders' clock with FX_DEMO_CLOCK set: it follows the host's time, folded modulo
// 4096 s, and its delta never runs backwards or jumps by more than a quarter second.
#include "ffgl/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(FrameClock, DemoClockFollowsHostTime) {
    ::setenv("FX_DEMO_CLOCK", "", 1);  // any value counts, even empty
    ASSERT_TRUE(ffglqs::FrameClock::DemoClockEnabled());

    ffglqs::FrameClock clock;
    const struct {
        double hostTime;
        float time, delta;
    } steps[] = {
        {5000.0, 904.f, 0.25f},     // 5000 mod 4096; the first delta from 0 is clamped
        {5000.1, 904.1f, 0.1f},     // normal step
        {4999.0, 903.f, 0.f},       // backwards: no negative delta
        {4999.2, 903.2f, 0.2f},
        {5010.0, 914.f, 0.25f},     // forward jump above 0.25 s
        {-1.0, -1.f, 0.f},          // the remainder keeps the sign of the host time
    };
    for (const auto& s : steps) {
        clock.Advance(s.hostTime);
        EXPECT_NEAR(clock.Time(), s.time, 1e-3) << s.hostTime;
        EXPECT_NEAR(clock.Delta(), s.delta, 1e-3) << s.hostTime;
    }
}

}  // namespace
