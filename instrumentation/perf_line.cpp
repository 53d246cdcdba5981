#include "instrumentation/perf_line.h"

#include <cstdio>

namespace instrumentation {

std::string formatPerfLine(const std::string& dateTime, const std::string& pluginName, const PerfWindowFigures& f) {
    char line[512];
    const int n = std::snprintf(
        line, sizeof line,
        "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
        dateTime.c_str(), pluginName.substr(0, 16).c_str(), f.width, f.height, double(f.scale) * 100.0,
        f.framesPerSecond, f.gpuAverageMs, f.gpuMaxMs, f.cpuAverageMs, f.cpuMaxMs);
    if (n <= 0) return std::string();
    // Absurd figures can only make the line long, never cut off its line feed.
    if (size_t(n) >= sizeof line) {
        line[sizeof line - 2] = '\n';
        return std::string(line, sizeof line - 1);
    }
    return std::string(line, size_t(n));
}

}  // namespace instrumentation
