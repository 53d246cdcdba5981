// One line of the performance log: what an instance did in one window of about 5 seconds.
//
//   2026-12-13 21:30:05  Qori Cindervale    1920x1080  scale  75%   59.9 fps  gpu   3.41 ms (max   5.02)  cpu  0.84 ms (max  1.90)
//
// date and time of writing, plugin name (16 columns), host viewport width x height, render
// scale, render calls per second, GPU milliseconds per measured frame (average, -1.00 when
// no GPU result arrived) and their maximum, CPU milliseconds per render call and their
// maximum. Lines end in a bare line feed.
#pragma once

#include <string>

namespace instrumentation {

struct PerfWindowFigures {
    int width = 0, height = 0;
    float scale = 1.f;
    double framesPerSecond = 0.0;
    double gpuAverageMs = -1.0, gpuMaxMs = 0.0;
    double cpuAverageMs = 0.0, cpuMaxMs = 0.0;
};

// The line, line feed included. `pluginName` is cut to 16 characters.
std::string formatPerfLine(const std::string& dateTime, const std::string& pluginName, const PerfWindowFigures& f);

}  // namespace instrumentation
