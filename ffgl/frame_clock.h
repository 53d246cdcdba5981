// The clock behind the shaders' time and deltaTime uniforms.
//
// By default time is the wall-clock time since the instance was made. With FX_DEMO_CLOCK
// set in the environment (any value; read once per process at the first frame) it
// follows the host's time instead, folded modulo 4096 s so a 32-bit float keeps its
// precision, and its delta is clamped to 0..0.25 s.
#pragma once

#include <chrono>

namespace ffglqs {

class FrameClock {
public:
    FrameClock() : start_(std::chrono::steady_clock::now()) {}

    // Advances to the frame at the given host time (seconds).
    void Advance(double hostTime);
    float Time() const { return time_; }
    float Delta() const { return delta_; }

    // Whether FX_DEMO_CLOCK was set; decided once per process on first call.
    static bool DemoClockEnabled();

    // The host-time mapping of the demo clock.
    static float DemoTime(double hostTime);

private:
    std::chrono::steady_clock::time_point start_;
    float time_ = 0.f;
    float delta_ = 0.f;
};

}  // namespace ffglqs
