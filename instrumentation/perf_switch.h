// The process-wide switch of the performance log: on when FX_PERF exists or when a
// "perf_on" marker exists in one of the user's QorFX folders. Looked at again at most every
// 3 seconds, so a user turns the log on and off by creating or deleting the marker.
#pragma once

#include <string>

namespace instrumentation {

struct PerfSwitch {
    bool perfOn = false;
    std::string perfDir;        // folder of the log, ending in a separator; empty = the working folder
    double perfNextScan = 0.0;  // seconds on the log's clock
};

// The one switch of the process.
PerfSwitch& perfSwitch();

// Scans FX_PERF and the markers again when the scan is due at `now`, or when the due time
// lies implausibly far ahead (the clock went back).
void perfRescanIfDue(double now);

// Back to the state at load, folder list included. For tests.
void forgetPerfSwitch();

}  // namespace instrumentation
