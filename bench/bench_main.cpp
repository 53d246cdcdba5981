// qori-bench: frame time of the plugin against a plain copy and a bare one-pass grade, on
// one GL context in one run, through plugMain as a host calls it.
//
//   qori-bench [--full] [--quick] [--sizes 720,1080,2160,4320] [--rounds N] [--frames-only]
//              [--calls-only] [--scenarios PREFIX,...] [--json PATH] [--markdown PATH]
//
// Every figure is the median of repeated frames bracketed by glFinish. The scenarios of one
// size run interleaved frame by frame (the order rotating every round), so a change in the
// machine's load during the run moves all of them alike and the ratios stay fair. Big sizes
// get few rounds (llvmpipe renders on the CPU); --full triples the rounds, --quick keeps
// two sizes. --scenarios keeps the references (copy, bare grade, defaults) and the
// scenarios whose names begin with one of the prefixes.
#include "bench/bench_host.h"
#include "bench/bench_report.h"
#include "bench/debris_work_counter.h"
#include "bench/reference_passes.h"
#include "debris/material_table.h"
#include "framework/fx_base.h"
#include "debris/debris_render_fs.h"
#include "ffgl/fbo.h"
#include "ffgl/parallel_compile.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "ffgl/shader.h"
#include "fields/reveal_field_fs.h"
#include "shaders/pass_vertex_shader.h"
#include "instrumentation/pass_timers.h"
#include "platform/gl_api.h"
#include "platform/gl_call_counter.h"
#include "platform/headless_egl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <time.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Options of the material parameter ("None", "Auto", "Fragment", ...).
constexpr float kFragment = 2.f, kWater = 5.f, kGasFire = 7.f, kSparks = 9.f;

enum class Kind { kCopy, kBareGrade, kPlugin };

struct Scenario {
    std::string name;
    Kind kind = Kind::kPlugin;
    std::vector<Setting> settings;
    bool atHugeSizes = true;  // also measured at 7680 × 4320
    bool faithful = false;    // the frame's long way, without its shortcuts (the "before")
    int maxHeight = 4320;     // the debris render pass still visits every piece per pixel
    bool faithfulPhysics = false;  // every shortcut but the physics pass's differences
};

std::vector<Scenario> Scenarios() {
    const Setting person{"Scope", 1.f};
    return {
        {"copy", Kind::kCopy, {}, true},
        {"bare grade", Kind::kBareGrade, {}, true},
        {"defaults", Kind::kPlugin, {}, true},
        {"Studio_3D 1", Kind::kPlugin, {{"Studio_3D", 1.f}}, false},
        {"motion reveal", Kind::kPlugin, {{"Motion_Mode", 1.f}}, false},
        {"Scope Person", Kind::kPlugin, {person}, false},
        {"every feature", Kind::kPlugin,
         {{"Studio_3D", 1.f}, {"Volume_3D", 1.f}, {"Motion_Mode", 1.f}, person}, true},
        // Pieces break off the outline of a moving subject, so the debris runs with the
        // alpha mask ("Person"); compare with "Scope Person" for the debris alone.
        {"debris Fragment", Kind::kPlugin, {person, {"Material", kFragment}}, false, false, 2160},
        {"debris Water", Kind::kPlugin, {person, {"Material", kWater}}, false, false, 2160},
        {"debris Sparks", Kind::kPlugin, {person, {"Material", kSparks}}, false, false, 2160},
        {"debris Gas Fire", Kind::kPlugin, {person, {"Material", kGasFire}}, false, false, 2160},
        // At Scope "Full Frame" the mask covers the frame and no piece breaks off: the
        // debris render with nothing to draw, against "defaults".
        {"debris Fragment, no pieces", Kind::kPlugin, {{"Material", kFragment}}, false, false, 2160},
        // The same frames without the shortcuts: the figures before them, in the same run.
        {"defaults, faithful paths", Kind::kPlugin, {}, true, true},
        {"defaults, faithful physics", Kind::kPlugin, {}, true, false, 4320, true},
        {"every feature, faithful paths", Kind::kPlugin,
         {{"Studio_3D", 1.f}, {"Volume_3D", 1.f}, {"Motion_Mode", 1.f}, person}, false, true},
        {"debris Fragment, faithful paths", Kind::kPlugin, {person, {"Material", kFragment}}, false, true, 720},
    };
}

struct SizePlan {
    int width, height;
    int warmFrames;
    int rounds;
};

constexpr double kSecondsPerFrame = 1.0 / 30.0;

class Bench {
public:
    Bench(bool full, bool quick, std::vector<int> heights, int rounds)
        : full_(full), quick_(quick), heights_(heights), rounds_(rounds) {}

    bool Run(Report& report);

private:
    void Finish() { glFinish(); }

    // Renders the clip at `seconds` into the input texture and waits for it.
    void PrepareInput(Surfaces& s, double seconds) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.InputFramebuffer());
        glViewport(0, 0, s.Width(), s.Height());
        refs_.Clip(seconds);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Finish();
    }

    // One timed frame of a scenario.
    double TimedFrame(const Scenario& sc, Instance* inst, Surfaces& s, double seconds) {
        if (inst) inst->SetTime(seconds);
        Finish();
        const auto t0 = Clock::now();
        const double cpu0 = ThreadCpuMs();
        RunFrame(sc, inst, s);
        lastCallCpuMs_ = ThreadCpuMs() - cpu0;
        Finish();
        return Ms(t0, Clock::now());
    }

    // CPU time of this thread: the plugin's own work plus the GL driver's work done on
    // the calling thread, without waiting for the GPU.
    static double ThreadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
    }
    double lastCallCpuMs_ = 0.0;

    void RunFrame(const Scenario& sc, Instance* inst, Surfaces& s) {
        switch (sc.kind) {
            case Kind::kCopy:
                s.BindOutput();
                refs_.Copy(s.InputTexture());
                break;
            case Kind::kBareGrade:
                s.BindOutput();
                refs_.BareGrade(s.InputTexture());
                break;
            case Kind::kPlugin:
                if (inst) inst->Process(s.InputRecord(), s.OutputFramebuffer(), s.Width(), s.Height());
                break;
        }
    }

    void MeasureLifecycle(Report& report, const std::string& label);
    void MeasureFirstDraws(Report& report);
    void MeasureSize(const SizePlan& plan, Report& report);
    void MeasureStages(const std::vector<Scenario>& scenarios, std::vector<std::unique_ptr<Instance>>& instances,
                       Surfaces& s, double& clock, Report& report);
    void MeasureDebrisWork(const std::vector<Scenario>& scenarios, std::vector<std::unique_ptr<Instance>>& instances,
                           Surfaces& s, double& clock, Report& report);
    void MeasureInstances(Report& report);
public:
    void MeasureCalls(Report& report);
private:
    void MeasureMemory(Report& report);

    bool full_, quick_;
    std::vector<int> heights_;
    int rounds_;  // timed rounds at every size when above 0
public:
    bool framesOnly_ = false;  // only the frame-time rounds of each size
    bool callsOnly_ = false;   // only the GL calls per warm frame
    std::vector<std::string> only_;  // scenario name prefixes to keep (all when empty)
    ReferencePasses refs_;
    DebrisWorkCounter workCounter_;

    bool Wanted(const Scenario& sc) const {
        if (only_.empty() || sc.kind != Kind::kPlugin || sc.name == "defaults") return true;
        for (const std::string& prefix : only_)
            if (sc.name.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// First and second instantiation with an empty program cache, their first frames, and the
// first use of each feature on a warm instance (a program compiled on first need).
constexpr int kFramesAfterSwitch = 30;

void Bench::MeasureLifecycle(Report& report, const std::string& label) {
    const std::size_t firstEvent = report.events.size();
    const int w = 1280, h = 720;
    Surfaces s(w, h);
    PrepareInput(s, 0.0);
    auto t0 = Clock::now();
    auto first = std::make_unique<Instance>(w, h);
    Finish();
    report.events.push_back({"first instantiate (empty program cache)", Ms(t0, Clock::now()), 0.0});
    t0 = Clock::now();
    auto second = std::make_unique<Instance>(w, h);
    Finish();
    report.events.push_back({"second instantiate", Ms(t0, Clock::now()), 0.0});
    if (!first->Ok() || !second->Ok()) {
        for (std::size_t i = firstEvent; i < report.events.size(); ++i) report.events[i].name += label;
        return;
    }

    const Scenario defaults{"defaults", Kind::kPlugin, {}, true};
    double clock = 0.0;
    const double firstFrame = TimedFrame(defaults, first.get(), s, clock);
    const double secondFrame = TimedFrame(defaults, second.get(), s, clock);
    std::vector<double> steady;
    for (int i = 0; i < 3; ++i) {
        clock += kSecondsPerFrame;
        PrepareInput(s, clock);
        TimedFrame(defaults, second.get(), s, clock);
        steady.push_back(TimedFrame(defaults, first.get(), s, clock));
    }
    report.events.push_back({"first frame of the first instance, 1280x720", firstFrame, Median(steady)});
    report.events.push_back({"first frame of the second instance, 1280x720", secondFrame, Median(steady)});

    // One feature switched on at a time on the warm first instance, then off again.
    const std::vector<std::pair<std::string, std::vector<Setting>>> switches = {
        {"Studio_3D 0 -> 1", {{"Studio_3D", 1.f}}},
        {"Motion_Mode -> Motion", {{"Motion_Mode", 1.f}}},
        {"Volume_3D 0 -> 1", {{"Volume_3D", 1.f}}},
        {"Scope -> Person", {{"Scope", 1.f}}},
        {"Material -> Fragment (Scope Person)", {{"Material", kFragment}}},
    };
    for (const auto& sw : switches) {
        first->Set(sw.second);
        clock += kSecondsPerFrame;
        PrepareInput(s, clock);
        const double firstUse = TimedFrame(defaults, first.get(), s, clock);
        // The longest of the 30 frames from the switch on: a program built alongside the
        // frames must not land its cost on a later frame either.
        double longest = firstUse;
        for (int i = 1; i < kFramesAfterSwitch; ++i) {
            clock += kSecondsPerFrame;
            PrepareInput(s, clock);
            longest = std::max(longest, TimedFrame(defaults, first.get(), s, clock));
        }
        std::vector<double> warm;
        for (int i = 0; i < 3; ++i) {
            clock += kSecondsPerFrame;
            PrepareInput(s, clock);
            warm.push_back(TimedFrame(defaults, first.get(), s, clock));
        }
        report.events.push_back({"first frame after " + sw.first + ", 1280x720", firstUse, Median(warm)});
        report.events.push_back({"longest of 30 frames after " + sw.first + ", 1280x720", longest, Median(warm)});
    }
    for (std::size_t i = firstEvent; i < report.events.size(); ++i) report.events[i].name += label;
}

void Bench::MeasureStages(const std::vector<Scenario>& scenarios, std::vector<std::unique_ptr<Instance>>& instances,
                          Surfaces& s, double& clock, Report& report) {
    instrumentation::PassTimers& timers = instrumentation::passTimers();
    const bool wasEnabled = timers.enabled;
    timers.enabled = true;
    const int frames = full_ ? 9 : 5;
    for (size_t k = 0; k < scenarios.size(); ++k) {
        const Scenario& sc = scenarios[k];
        if (sc.kind != Kind::kPlugin || !instances[k]) continue;
        if (sc.name != "defaults" && sc.name != "every feature" && sc.name.rfind("debris ", 0) != 0) continue;
        if (sc.faithful) continue;
        std::vector<std::vector<double>> perStage(instrumentation::kPassCount);
        std::vector<double> wall;
        for (int f = 0; f < frames; ++f) {
            clock += kSecondsPerFrame;
            PrepareInput(s, clock);
            for (double& sum : timers.sumMs) sum = 0.0;
            timers.calls = 0;
            wall.push_back(TimedFrame(sc, instances[k].get(), s, clock));
            for (int p = 0; p < instrumentation::kPassCount; ++p) perStage[size_t(p)].push_back(timers.sumMs[p]);
        }
        StageResult r;
        r.scenario = sc.name;
        r.width = s.Width();
        r.height = s.Height();
        for (auto& v : perStage) r.stageMs.push_back(Median(v));
        r.frameMs = Median(wall);
        report.stages.push_back(r);
    }
    for (double& sum : timers.sumMs) sum = 0.0;
    timers.calls = 0;
    timers.enabled = wasEnabled;
}

void Bench::MeasureSize(const SizePlan& plan, Report& report) {
    const bool huge = plan.width * plan.height > 3840 * 2160;
    std::vector<Scenario> scenarios;
    for (const Scenario& sc : Scenarios())
        if ((!huge || sc.atHugeSizes) && plan.height <= sc.maxHeight && Wanted(sc)) scenarios.push_back(sc);

    Surfaces s(plan.width, plan.height);
    std::vector<std::unique_ptr<Instance>> instances(scenarios.size());
    for (size_t k = 0; k < scenarios.size(); ++k) {
        if (scenarios[k].kind != Kind::kPlugin) continue;
        instances[k] = std::make_unique<Instance>(plan.width, plan.height);
        if (instances[k]->Ok() && scenarios[k].faithful) instances[k]->UseFaithfulPaths();
        if (instances[k]->Ok() && scenarios[k].faithfulPhysics) instances[k]->UseFaithfulPhysics();
        if (!instances[k]->Ok() || !instances[k]->Set(scenarios[k].settings)) {
            std::fprintf(stderr, "qori-bench: cannot set up %s\n", scenarios[k].name.c_str());
            instances[k].reset();
        }
    }

    std::fprintf(stderr, "qori-bench: %dx%d, %zu scenarios, %d warm-up and %d timed rounds\n", plan.width,
                 plan.height, scenarios.size(), plan.warmFrames, plan.rounds);
    double clock = 0.0;
    std::vector<std::vector<double>> times(scenarios.size());
    std::vector<double> roundMs(scenarios.size(), 0.0);
    std::vector<std::vector<double>> cpu(scenarios.size());
    for (int round = 0; round < plan.warmFrames + plan.rounds; ++round) {
        clock += kSecondsPerFrame;
        PrepareInput(s, clock);
        for (size_t j = 0; j < scenarios.size(); ++j) {
            const size_t k = (j + size_t(round)) % scenarios.size();
            if (scenarios[k].kind == Kind::kPlugin && !instances[k]) continue;
            const double ms = TimedFrame(scenarios[k], instances[k].get(), s, clock);
            if (round >= plan.warmFrames) {
                times[k].push_back(ms);
                cpu[k].push_back(lastCallCpuMs_);
            }
            roundMs[k] = ms;
        }
        std::fprintf(stderr, "  round %2d:", round);
        for (double ms : roundMs) std::fprintf(stderr, " %8.1f", ms);
        std::fprintf(stderr, "\n");
    }

    double copyMs = 0.0, gradeMs = 0.0;
    for (size_t k = 0; k < scenarios.size(); ++k) {
        if (scenarios[k].kind == Kind::kCopy) copyMs = Median(times[k]);
        if (scenarios[k].kind == Kind::kBareGrade) gradeMs = Median(times[k]);
    }
    for (size_t k = 0; k < scenarios.size(); ++k) {
        if (times[k].empty()) continue;
        FrameResult r;
        r.scenario = scenarios[k].name;
        r.width = plan.width;
        r.height = plan.height;
        r.medianMs = Median(times[k]);
        r.frames = int(times[k].size());
        r.ratioToBareGrade = gradeMs > 0 ? r.medianMs / gradeMs : 0.0;
        r.ratioToCopy = copyMs > 0 ? r.medianMs / copyMs : 0.0;
        report.frames.push_back(r);
        std::fprintf(stderr, "  %-16s %9.2f ms  %6.2fx grade  %6.2fx copy\n", r.scenario.c_str(), r.medianMs,
                     r.ratioToBareGrade, r.ratioToCopy);
    }

    for (size_t k = 0; k < scenarios.size(); ++k)
        if (scenarios[k].name == "defaults" && !cpu[k].empty())
            report.events.push_back({"CPU time of a plugMain frame call at defaults, " + std::to_string(plan.width) + "x" +
                                         std::to_string(plan.height) + " (calling thread, GL driver included)",
                                     Median(cpu[k]), 0.0});

    if (plan.height == 720 || plan.height == 1080 || plan.height == 2160) {
        MeasureStages(scenarios, instances, s, clock, report);
        MeasureDebrisWork(scenarios, instances, s, clock, report);
    }
}

// The debris render work of a few consecutive frames of each debris scenario, counted by
// instrumented copies of the render programs after each frame.
void Bench::MeasureDebrisWork(const std::vector<Scenario>& scenarios,
                              std::vector<std::unique_ptr<Instance>>& instances, Surfaces& s, double& clock,
                              Report& report) {
    const int frames = full_ ? 8 : 4;
    for (size_t k = 0; k < scenarios.size(); ++k) {
        const Scenario& sc = scenarios[k];
        if (sc.kind != Kind::kPlugin || !instances[k] || sc.faithful || sc.name.rfind("debris ", 0) != 0) continue;
        const FXBase* fx = instances[k]->Framework();
        if (!fx) continue;
        DebrisWorkResult r;
        r.scenario = sc.name;
        r.width = s.Width();
        r.height = s.Height();
        for (int f = 0; f < frames; ++f) {
            clock += kSecondsPerFrame;
            PrepareInput(s, clock);
            TimedFrame(sc, instances[k].get(), s, clock);
            if (!fx->UsedDebrisTarget()) continue;
            const int row = debris::MaterialRowFor(fx->ParamOr("Material", 0.f), fx->GetAutoMaterial());
            const PairCounts c = workCounter_.Count(*fx, row, s.Width(), s.Height());
            if (!c.ok) continue;
            r.frames += 1;
            r.visited += c.visited;
            r.reached += c.reached;
            r.shaded += c.shaded;
            r.visible += c.visible;
        }
        if (r.frames == 0) continue;
        report.debrisWork.push_back(r);
        std::fprintf(stderr, "  %-16s pairs per frame: %.0f visited, %.0f reached, %.0f visible (%.2f)\n",
                     r.scenario.c_str(), r.visited / r.frames, r.reached / r.frames, r.visible / r.frames,
                     r.visible > 0 ? r.shaded / r.visible : 0.0);
    }
}

// GL calls per warm frame of the three configurations of the call budget, counted through
// the plugin's GL function table. Frames wait for the programs that change the picture (as
// under ffgl-render's host clock), so that every configuration is warm after the warm-up
// whatever the compile speed.
void Bench::MeasureCalls(Report& report) {
    const Setting person{"Scope", 1.f};
    const std::vector<Setting> debrisAlone = {person, {"Material", kFragment}, {"Debris", 1.f}};
    const std::vector<Setting> everyFeature = {{"Motion_Mode", 1.f}, {"Studio_3D", 1.f}, {"Volume_3D", 0.5f},
                                               person,  {"Material", kFragment}, {"Debris", 1.f},
                                               {"Inertia", 1.5f}};
    const std::vector<std::pair<std::string, std::vector<Setting>>> configurations = {
        {"defaults", {}}, {"every feature", everyFeature}, {"debris alone", debrisAlone},
        {"debris Sparks", {person, {"Material", kSparks}, {"Debris", 1.f}}}};
    constexpr int kWarmUp = 20, kCounted = 5;
    ffglex::SetProgramWaitModeForTesting(ffglex::ProgramWaitMode::kWait);
    for (const auto& size : {std::make_pair(320, 180), std::make_pair(1920, 1080)}) {
        Surfaces s(size.first, size.second);
        for (const auto& config : configurations) {
            Instance inst(s.Width(), s.Height());
            if (!inst.Ok() || !inst.Set(config.second)) {
                std::fprintf(stderr, "qori-bench: cannot set up %s for the call counts\n", config.first.c_str());
                continue;
            }
            // The plugin has loaded the GL functions for good by its first instance.
            platform::GLCallCounter::Install();
            CallResult r;
            r.scenario = config.first;
            r.width = s.Width();
            r.height = s.Height();
            double clock = 0.0;
            for (int f = 0; f < kWarmUp + kCounted; ++f) {
                clock += kSecondsPerFrame;
                PrepareInput(s, clock);
                inst.SetTime(clock);
                const bool count = f >= kWarmUp;
                s.BindOutput();
                // Only the plugin's calls: the host's binding is made before counting starts.
                if (count) platform::GLCallCounter::Start();
                inst.ProcessAsBound(s.InputRecord(), s.OutputFramebuffer());
                if (!count) continue;
                const platform::GLCallCounts n = platform::GLCallCounter::Stop();
                r.frames += 1;
                r.calls = std::max(r.calls, n.calls);
                r.draws = std::max(r.draws, n.draws);
                r.errorChecks = std::max(r.errorChecks, n.errorChecks);
                r.objects = std::max(r.objects, n.objects);
                r.waits = std::max(r.waits, n.waits);
                if (n.stateQueries >= r.stateQueries) {
                    r.stateQueries = n.stateQueries;
                    r.queryNames = n.Describe(platform::GLCallCounts::Kind::kStateQueries);
                }
            }
            platform::GLCallCounter::Uninstall();
            report.calls.push_back(r);
            std::fprintf(stderr,
                         "  %-14s %5dx%-5d %5ld GL calls %4ld draws %4ld state queries %2ld glGetError %2ld objects "
                         "%2ld waits\n    state queries: %s\n",
                         r.scenario.c_str(), r.width, r.height, r.calls, r.draws, r.stateQueries, r.errorChecks,
                         r.objects, r.waits, r.queryNames.c_str());
        }
    }
    ffglex::SetProgramWaitModeForTesting(ffglex::ProgramWaitMode::kFollowClock);
}

void Bench::MeasureInstances(Report& report) {
    const int w = 1920, h = 1080;
    Surfaces s(w, h);
    const Scenario defaults{"defaults", Kind::kPlugin, {}, true};
    const Scenario grade{"bare grade", Kind::kBareGrade, {}, true};
    double clock = 0.0;
    for (int count : {1, 4, 16}) {
        std::vector<std::unique_ptr<Instance>> instances;
        for (int i = 0; i < count; ++i) instances.push_back(std::make_unique<Instance>(w, h));
        std::vector<double> all, bare;
        const int rounds = (full_ ? 3 : 1) * (count >= 16 ? 3 : 5) + 2;
        for (int round = 0; round < rounds; ++round) {
            clock += kSecondsPerFrame;
            PrepareInput(s, clock);
            const double gradeMs = TimedFrame(grade, nullptr, s, clock);
            for (auto& inst : instances) inst->SetTime(clock);
            Finish();
            const auto t0 = Clock::now();
            for (auto& inst : instances) RunFrame(defaults, inst.get(), s);
            Finish();
            if (round < 2) continue;  // warm-up: targets and first frames
            all.push_back(Ms(t0, Clock::now()));
            bare.push_back(gradeMs);
        }
        InstanceResult r;
        r.instances = count;
        r.width = w;
        r.height = h;
        r.frameMs = Median(all);
        r.perInstanceMs = r.frameMs / count;
        const double g = Median(bare);
        r.ratioToBareGrade = g > 0 ? r.perInstanceMs / g : 0.0;
        report.instances.push_back(r);
        std::fprintf(stderr, "  %2d instances at 1920x1080: %.1f ms per host frame\n", count, r.frameMs);
    }
}

// Texture bytes before and after a first and a second instance have drawn a few frames:
// the second's growth is one instance's own targets, the rest of the first's growth is
// the process-wide pool of shared targets.
void Bench::MeasureMemory(Report& report) {
    struct Case {
        std::string name;
        std::vector<Setting> settings;
        int w, h;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, 1920, 1080},
        {"defaults", {}, 3840, 2160},
        {"defaults", {}, 7680, 4320},
        {"every feature", {{"Studio_3D", 1.f}, {"Volume_3D", 1.f}, {"Motion_Mode", 1.f}, {"Scope", 1.f}}, 1920, 1080},
        {"debris Fragment", {{"Scope", 1.f}, {"Material", kFragment}}, 1920, 1080},
    };
    for (const Case& c : cases) {
        if (quick_ && c.w > 3840) continue;
        if (std::find(heights_.begin(), heights_.end(), c.h) == heights_.end()) continue;
        Surfaces s(c.w, c.h);
        const Scenario sc{c.name, Kind::kPlugin, c.settings, true};
        PrepareInput(s, 0.0);
        const double base = TextureBytes();
        auto a = std::make_unique<Instance>(c.w, c.h);
        a->Set(c.settings);
        for (int f = 0; f < 3; ++f) TimedFrame(sc, a.get(), s, f * kSecondsPerFrame);
        const double one = TextureBytes();
        auto b = std::make_unique<Instance>(c.w, c.h);
        b->Set(c.settings);
        for (int f = 0; f < 3; ++f) TimedFrame(sc, b.get(), s, f * kSecondsPerFrame);
        const double two = TextureBytes();
        const double mib = 1024.0 * 1024.0;
        MemoryResult r;
        r.scenario = c.name;
        r.width = c.w;
        r.height = c.h;
        r.perInstanceMiB = (two - one) / mib;
        r.sharedPoolMiB = std::max(0.0, (one - base) - (two - one)) / mib;
        report.memory.push_back(r);
    }
}

// Whether a driver finishes a program when it says the program is built, or at its first
// draw: programs are built through the parallel-compilation path until they report
// ready, then drawn once into a small target (so the draw itself costs little) and again
// once warm. A comment with the time makes each text new to any program cache.
void Bench::MeasureFirstDraws(Report& report) {
    ffglex::FFGLScreenQuad quad;
    ffglex::FFGLFBO target;
    if (!quad.Initialise() || !target.Initialise(64, 64)) {
        quad.Release();
        target.Release();
        return;
    }
    const std::string unique = "\n// " + std::to_string(Clock::now().time_since_epoch().count()) + "\n";
    const std::pair<const char*, std::string> programs[] = {
        {"the one-pass reveal program", fields::RevealOnePassFS()},
        {"the faithful debris render program", debris::kDebrisRenderFS},
    };
    for (const auto& p : programs) {
        ffglex::FFGLShader program;
        const auto t0 = Clock::now();
        if (!program.StartCompile(shaders::kPassVertexShader, p.second + unique)) continue;
        ffglex::BuildState state;
        while ((state = program.Build()) == ffglex::BuildState::kPending)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double buildMs = Ms(t0, Clock::now());
        if (state != ffglex::BuildState::kReady) {
            program.FreeGLResources();
            continue;
        }
        auto draw = [&] {
            Finish();
            const auto start = Clock::now();
            {
                ffglex::ScopedFBOBinding binding(target.GetGLID());
                ffglex::ScopedViewport viewport;
                glViewport(0, 0, 64, 64);
                ffglex::ScopedShaderBinding bound(program.GetGLID());
                quad.Draw();
            }
            Finish();
            return Ms(start, Clock::now());
        };
        const double first = draw();
        std::vector<double> warm;
        for (int i = 0; i < 5; ++i) warm.push_back(draw());
        report.events.push_back({std::string("building ") + p.first + " until the driver reports it ready", buildMs, 0.0});
        report.events.push_back({std::string("first draw of ") + p.first + " once ready, 64x64", first, Median(warm)});
        program.FreeGLResources();
    }
    quad.Release();
    target.Release();
}

bool Bench::Run(Report& report) {
    if (!refs_.Initialise()) {
        std::fprintf(stderr, "qori-bench: the reference programs do not compile\n");
        return false;
    }
    // The timers are read only in the stage measurement; elsewhere they would wait for the
    // GPU at the end of every frame.
    instrumentation::passTimers().enabled = false;

    if (callsOnly_) {
        std::fprintf(stderr, "qori-bench: GL calls per warm frame\n");
        MeasureCalls(report);
        refs_.Release();
        return true;
    }
    if (framesOnly_) {
        for (SizePlan p : {SizePlan{1280, 720, 4, 15}, SizePlan{1920, 1080, 4, 11}, SizePlan{3840, 2160, 3, 5},
                           SizePlan{7680, 4320, 4, 3}}) {
            if (std::find(heights_.begin(), heights_.end(), p.height) == heights_.end()) continue;
            if (rounds_ > 0) p.rounds = rounds_;
            MeasureSize(p, report);
        }
        workCounter_.Release();
        refs_.Release();
        return true;
    }
    std::fprintf(stderr, "qori-bench: instantiation and first uses\n");
    // First as without the driver's parallel compilation (every program compiled in the
    // frame that first needs it: the figures before), then with it, in the same run.
    ffglex::SetParallelCompileModeForTesting(ffglex::ParallelCompileMode::kAbsent);
    MeasureLifecycle(report, " (no parallel compile)");
    ffglex::SetParallelCompileModeForTesting(ffglex::ParallelCompileMode::kDriver);
    MeasureLifecycle(report, "");
    MeasureFirstDraws(report);
    for (const EventResult& e : report.events)
        std::fprintf(stderr, "  %-60s %9.1f ms (warm %.1f ms)\n", e.name.c_str(), e.ms, e.steadyMs);

    std::vector<SizePlan> plans = {
        {1280, 720, 4, 15}, {1920, 1080, 4, 11}, {3840, 2160, 3, 5}, {7680, 4320, 4, 3}};
    for (SizePlan& p : plans) {
        if (std::find(heights_.begin(), heights_.end(), p.height) == heights_.end()) continue;
        if (full_) p.rounds *= 3;
        if (rounds_ > 0) p.rounds = rounds_;
        MeasureSize(p, report);
    }
    std::fprintf(stderr, "qori-bench: GL calls per warm frame\n");
    MeasureCalls(report);
    std::fprintf(stderr, "qori-bench: instances\n");
    MeasureInstances(report);
    std::fprintf(stderr, "qori-bench: memory\n");
    MeasureMemory(report);
    workCounter_.Release();
    refs_.Release();
    return true;
}

double LoadAverage() {
    std::ifstream f("/proc/loadavg");
    double load = 0.0;
    f >> load;
    return load;
}

std::string CpuName() {
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

std::string Today() {
    std::time_t t = std::time(nullptr);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    return buffer;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    bool full = false, quick = false;
    int rounds = 0;
    bool framesOnly = false, callsOnly = false;
    std::vector<std::string> only;
    std::vector<int> heights = {720, 1080, 2160, 4320};
    std::string json = std::string(FX_SOURCE_DIR) + "/bench/latest.json";
    std::string markdown = std::string(FX_SOURCE_DIR) + "/BENCHMARKS.md";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--full") {
            full = true;
        } else if (a == "--quick") {
            quick = true;
            heights = {1080, 2160};
        } else if (a == "--sizes" && i + 1 < argc) {
            heights.clear();
            std::string list = argv[++i];
            for (size_t p = 0; p < list.size();) {
                const size_t q = list.find(',', p);
                heights.push_back(std::atoi(list.substr(p, q - p).c_str()));
                p = q == std::string::npos ? list.size() : q + 1;
            }
        } else if (a == "--frames-only") {
            framesOnly = true;
        } else if (a == "--calls-only") {
            callsOnly = true;
        } else if (a == "--scenarios" && i + 1 < argc) {
            std::string list = argv[++i];
            for (size_t p = 0; p < list.size();) {
                const size_t q = list.find(',', p);
                only.push_back(list.substr(p, q == std::string::npos ? std::string::npos : q - p));
                p = q == std::string::npos ? list.size() : q + 1;
            }
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (a == "--json" && i + 1 < argc) {
            json = argv[++i];
        } else if (a == "--markdown" && i + 1 < argc) {
            markdown = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: qori-bench [--full] [--quick] [--sizes 720,1080,2160,4320] [--rounds N] "
                         "[--frames-only] [--calls-only] [--scenarios PREFIX,...] [--json PATH] [--markdown PATH]\n");
            return 2;
        }
    }

    std::string error;
    auto context = platform::EglContext::Create(&error);
    if (!context || !context->MakeCurrent() || !platform::LoadGLFunctions()) {
        std::fprintf(stderr, "qori-bench: no OpenGL 4.1 core context: %s\n", error.c_str());
        return 1;
    }

    bench::Report report;
    report.machine.cpu = bench::CpuName();
    report.machine.cores = int(std::thread::hardware_concurrency());
    const GLubyte* renderer = glGetString(GL_RENDERER);
    report.machine.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "unknown renderer";
    report.machine.date = bench::Today();
    report.machine.loadBefore = bench::LoadAverage();
    report.machine.note = "Ratios are measured within this run; absolute figures depend on the machine's load.";

    bench::Bench run(full, quick, heights, rounds);
    run.framesOnly_ = framesOnly;
    run.callsOnly_ = callsOnly;
    run.only_ = only;
    if (!run.Run(report)) return 1;
    report.machine.loadAfter = bench::LoadAverage();
    // --calls-only replaces the call figures in the files of the last full run and keeps the rest.
    const bool ok = callsOnly ? bench::UpdateCalls(report, json, markdown)
                              : bench::WriteJson(report, json) && bench::WriteMarkdown(report, markdown);
    std::fprintf(stderr, "qori-bench: wrote %s and %s\n", json.c_str(), markdown.c_str());
    return ok ? 0 : 1;
}
