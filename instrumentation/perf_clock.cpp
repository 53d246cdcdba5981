/*
 * Reads seconds through a replaceable function pointer that is never null.
 */
#include "instrumentation/perf_clock.h"

#include <chrono>

namespace instrumentation {
namespace {

double SteadySeconds() {
    // Whole nanoseconds divided by 1e9 keep the fraction: 1500000000 gives 1.5.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return double(ns.count()) / 1e9;
}

PerfClock gClock = &SteadySeconds;

}  // namespace

double perfNow() { return gClock(); }

void setPerfClock(PerfClock clock) { gClock = clock ? clock : &SteadySeconds; }

}  // namespace instrumentation
