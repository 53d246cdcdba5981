// What one benchmark run measured, and its two written forms: bench/latest.json for
// programs and BENCHMARKS.md for people.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Machine {
    std::string cpu;
    int cores = 0;
    std::string renderer;
    std::string date;
    double loadBefore = 0.0;
    double loadAfter = 0.0;
    std::string note;
};

// Median frame time of one scenario at one size, with the ratios to the references
// measured in the same interleaved rounds.
struct FrameResult {
    std::string scenario;
    int width = 0;
    int height = 0;
    double medianMs = 0.0;
    int frames = 0;
    double ratioToBareGrade = 0.0;
    double ratioToCopy = 0.0;
};

// Per-stage GPU times from the plugin's pass timers (medians over the timed frames), with
// the wall-clock frame time of the same frames.
struct StageResult {
    std::string scenario;
    int width = 0;
    int height = 0;
    std::vector<double> stageMs;  // in pipeline order, see kStageNames
    double frameMs = 0.0;
};
extern const char* const kStageNames[8];

struct InstanceResult {
    int instances = 0;
    int width = 0;
    int height = 0;
    double frameMs = 0.0;  // all instances' frames, median
    double perInstanceMs = 0.0;
    double ratioToBareGrade = 0.0;  // per instance
};

// A one-time cost: an instantiation, a first frame, the first use of a feature.
struct EventResult {
    std::string name;
    double ms = 0.0;
    double steadyMs = 0.0;  // the same frame once warm, 0 when it does not apply
};

struct MemoryResult {
    std::string scenario;
    int width = 0;
    int height = 0;
    double perInstanceMiB = 0.0;
    double sharedPoolMiB = 0.0;
};

// Debris render work on the clip, summed over a few frames of one scenario: (pixel, piece)
// pairs the binned loop visits, pairs past the reach test (each shaded by the faithful
// pass), pairs the render path of this build shades, and pairs whose coverage exceeds
// 0.001 (those change the picture). Work efficiency = shaded / visible; its limit is 1.
struct DebrisWorkResult {
    std::string scenario;
    int width = 0;
    int height = 0;
    int frames = 0;
    double visited = 0.0;
    double reached = 0.0;
    double shaded = 0.0;
    double visible = 0.0;
};

// GL calls per warm frame of one configuration, counted through the plugin's GL function
// table (platform/gl_call_counter.h): the largest count of each kind over the counted
// frames, and the state queries by function name.
struct CallResult {
    std::string scenario;
    int width = 0;
    int height = 0;
    int frames = 0;
    long calls = 0, draws = 0, stateQueries = 0, errorChecks = 0, objects = 0, waits = 0;
    std::string queryNames;
};

struct Report {
    Machine machine;
    std::vector<FrameResult> frames;
    std::vector<StageResult> stages;
    std::vector<InstanceResult> instances;
    std::vector<EventResult> events;
    std::vector<MemoryResult> memory;
    std::vector<DebrisWorkResult> debrisWork;
    std::vector<CallResult> calls;
};

bool WriteJson(const Report& report, const std::string& path);
bool WriteMarkdown(const Report& report, const std::string& path);
// Replaces (or adds) only the GL call figures in the files a full run wrote, leaving the
// rest as it is: `qori-bench --calls-only`.
bool UpdateCalls(const Report& report, const std::string& jsonPath, const std::string& markdownPath);

}  // namespace bench
