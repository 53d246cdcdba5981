/*
 * Derives a frame's time from the steady clock or the folded host time, then its delta from the
 * time kept by the previous Advance.
 */
#include "ffgl/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace ffglqs {

bool FrameClock::DemoClockEnabled() {
    static std::once_flag once;
    static bool enabled = false;
    std::call_once(once, [] { enabled = std::getenv("FX_DEMO_CLOCK") != nullptr; });
    return enabled;
}

float FrameClock::DemoTime(double hostTime) { return float(std::fmod(hostTime, 4096.0)); }

void FrameClock::Advance(double hostTime) {
    const float previous = time_;
    if (DemoClockEnabled()) {
        time_ = DemoTime(hostTime);
        // When the folded time wraps from 4095.9 to 0.1, the difference is about -4095.8, and the
        // clamp makes that frame's delta 0.
        delta_ = std::clamp(time_ - previous, 0.f, 0.25f);
    } else {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        time_ = float(double(ns) / 1000000.0 / 1000.0);
        delta_ = time_ - previous;
    }
}

}  // namespace ffglqs
