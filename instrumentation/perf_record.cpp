#include "instrumentation/perf_record.h"

#include "ffgl/plugin_registration.h"
#include "instrumentation/perf_clock.h"
#include "instrumentation/perf_line.h"
#include "instrumentation/perf_switch.h"
#include "platform/user_files.h"

#include <algorithm>
#include <iterator>

namespace instrumentation {
namespace {

constexpr double kCheckInterval = 3.0;    // s between looks at the switch, per instance
constexpr double kWindow = 5.0;           // s per line
constexpr double kMinElapsed = 0.001;     // s; keeps the frame rate finite
constexpr double kNsPerMs = 1000000.0;
constexpr const char* kLogName = "perf.log";

void StartWindow(PerfRecord& r, double now) {
    r.frames = r.gpuSamples = 0;
    r.cpuTotalMs = r.cpuMaxMs = r.gpuTotalMs = r.gpuMaxMs = 0.0;
    r.windowStart = now;
    r.nextWrite = now + kWindow;
}

bool ResultAvailable(GLuint query) {
    GLint available = 0;
    glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
}

// Reads the finished slots; a slot whose result is not ready stays pending.
void CollectGpuTimes(PerfRecord& r) {
    for (int s = 0; s < kPerfSlots; ++s) {
        if (!r.pending[s]) continue;
        const GLuint start = r.query[2 * s], end = r.query[2 * s + 1];
        // The end was issued after the start, but both are asked: a result is read only
        // once the GPU has said it is there.
        if (!ResultAvailable(end) || !ResultAvailable(start)) continue;
        GLuint64 startNs = 0, endNs = 0;
        glGetQueryObjectui64v(start, GL_QUERY_RESULT, &startNs);
        glGetQueryObjectui64v(end, GL_QUERY_RESULT, &endNs);
        r.pending[s] = false;
        if (startNs < endNs) {
            const double ms = double(endNs - startNs) / kNsPerMs;
            r.gpuSamples += 1;
            r.gpuTotalMs += ms;
            r.gpuMaxMs = std::max(ms, r.gpuMaxMs);
        }
    }
}

std::string PluginName() {
    const PluginInfoStruct& info = ffgl::RegisteredPlugin().info;
    const char* name = info.PluginName;
    return std::string(name, std::find(name, name + sizeof info.PluginName, '\0'));
}

void WriteLine(PerfRecord& r, double now, int width, int height, float scale) {
    PerfWindowFigures f;
    f.width = width;
    f.height = height;
    f.scale = scale;
    f.framesPerSecond = double(r.frames) / std::max(now - r.windowStart, kMinElapsed);
    f.gpuAverageMs = r.gpuSamples > 0 ? r.gpuTotalMs / r.gpuSamples : -1.0;
    f.gpuMaxMs = r.gpuMaxMs;
    f.cpuAverageMs = r.cpuTotalMs / std::max(r.frames, 1);
    f.cpuMaxMs = r.cpuMaxMs;
    // Without a user folder the log is "perf.log" in the working folder: whoever set FX_PERF
    // asked for it. It is opened like any other (no link followed, regular files only).
    platform::AppendToFile(r.folder + kLogName, formatPerfLine(platform::LocalDateTime(), PluginName(), f));
}

}  // namespace

void perfBeginFrame(PerfRecord& r) {
    const double now = perfNow();
    if (now >= r.nextCheck) {
        r.nextCheck = now + kCheckInterval;
        perfRescanIfDue(now);
        const PerfSwitch& s = perfSwitch();
        r.folder = s.perfDir;
        if (!s.perfOn) {
            r.enabled = false;
            return;
        }
        if (!r.enabled) StartWindow(r, now);
        r.enabled = true;
    } else if (!r.enabled) {
        return;
    }
    r.frameStart = now;

    if (!r.queriesCreated) {
        glGenQueries(2 * kPerfSlots, r.query);
        r.queriesCreated = true;
        std::fill(std::begin(r.pending), std::end(r.pending), false);
        r.slot = 0;
    }
    CollectGpuTimes(r);
    if (!r.pending[r.slot]) glQueryCounter(r.query[2 * r.slot], GL_TIMESTAMP);
}

void perfEndFrame(PerfRecord& r, int width, int height, float scale) {
    if (!r.enabled) return;
    const double now = perfNow();
    // A frame whose slot was still busy at its start is not measured on the GPU.
    if (!r.pending[r.slot]) {
        glQueryCounter(r.query[2 * r.slot + 1], GL_TIMESTAMP);
        r.pending[r.slot] = true;
        r.slot = (r.slot + 1) % kPerfSlots;
    }
    const double ms = (now - r.frameStart) * 1000.0;
    r.frames += 1;
    r.cpuTotalMs += ms;
    r.cpuMaxMs = std::max(ms, r.cpuMaxMs);
    if (now < r.nextWrite) return;
    WriteLine(r, now, width, height, scale);
    StartWindow(r, now);
}

void perfReleaseQueries(PerfRecord& r) {
    if (r.queriesCreated) glDeleteQueries(2 * kPerfSlots, r.query);
    std::fill(std::begin(r.query), std::end(r.query), 0u);
    std::fill(std::begin(r.pending), std::end(r.pending), false);
    r.queriesCreated = false;
    r.slot = 0;
}

}  // namespace instrumentation
