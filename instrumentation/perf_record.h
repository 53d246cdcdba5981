// The performance log of one plugin instance.
//
// While the process-wide switch is on, every instance measures its render calls: the CPU
// time on the log's monotonic clock, and the GPU time between two timestamp queries
// issued at the start and the end of the call. The queries run in four slots and are read
// only once the GPU says their result is available, a few frames late, so the log never
// makes the CPU wait for the GPU. Every 5 seconds the instance appends one line
// (perf_line.h) to "perf.log" in the folder of the switch.
#pragma once

#include "platform/gl_api.h"

#include <string>

namespace instrumentation {

constexpr int kPerfSlots = 4;

struct PerfRecord {
    bool enabled = false;
    bool queriesCreated = false;
    GLuint query[2 * kPerfSlots] = {};  // slot s: start query[2s], end query[2s + 1]
    bool pending[kPerfSlots] = {};      // end issued, result not yet read
    int slot = 0;                       // the slot of the current frame
    double nextCheck = 0.0;             // s: when this instance looks at the switch again
    double nextWrite = 0.0;             // s: when the next line is due
    double windowStart = 0.0;           // s
    double frameStart = 0.0;            // s
    double cpuTotalMs = 0.0, cpuMaxMs = 0.0;
    double gpuTotalMs = 0.0, gpuMaxMs = 0.0;
    int frames = 0;
    int gpuSamples = 0;
    std::string folder;  // where the log goes, ending in a separator; empty = the working folder
};

// At the start of a render call, right after the host viewport was read.
void perfBeginFrame(PerfRecord& record);

// At the very end of the same render call, with the host viewport's size and the render
// scale of the frame.
void perfEndFrame(PerfRecord& record, int width, int height, float scale);

// Deletes the instance's query objects (in the GL context they were made in); they are
// made again on the next measured frame.
void perfReleaseQueries(PerfRecord& record);

}  // namespace instrumentation
