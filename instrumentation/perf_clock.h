// The monotonic clock of the performance log, in seconds. Tests put their own in its
// place so the 3-second and 5-second rules run without waiting.
#pragma once

namespace instrumentation {

using PerfClock = double (*)();

// Seconds on the current clock (the steady clock unless a test replaced it).
double perfNow();

// Replaces the clock; nullptr brings back the steady clock.
void setPerfClock(PerfClock clock);

}  // namespace instrumentation
