#include "instrumentation/pass_timers.h"

#include <cstdio>
#include <cstdlib>

namespace instrumentation {
namespace {

constexpr double kNsPerMs = 1000000.0;

// Decided once, when the library's static data are initialised.
PassTimers gTimers = [] {
    PassTimers t;
    t.enabled = std::getenv("FX_PASS_TIMES") != nullptr;
    return t;
}();

bool InOwnContext(const PassTimers& t) { return !t.created || platform::CurrentGLContext() == t.context; }

}  // namespace

PassTimers& passTimers() { return gTimers; }

void beginPassTimer(int pass) {
    PassTimers& t = gTimers;
    if (!t.enabled || pass < 0 || pass >= kPassCount || !InOwnContext(t)) return;
    if (!t.created) {
        glGenQueries(kPassCount, t.query);
        t.created = true;
        t.context = platform::CurrentGLContext();
    }
    // Only one elapsed-time query may be active: this stage's interval starts where the
    // previous one ends.
    if (t.open >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        t.open = -1;
    }
    glBeginQuery(GL_TIME_ELAPSED, t.query[pass]);
    t.pending[pass] = true;
    t.open = pass;
}

void reportPassTimes() {
    PassTimers& t = gTimers;
    if (!t.enabled || !t.created || !InOwnContext(t)) return;
    if (t.open >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        t.open = -1;
    }
    for (int k = 0; k < kPassCount; ++k) {
        if (!t.pending[k]) continue;
        GLuint64 ns = 0;
        glGetQueryObjectui64v(t.query[k], GL_QUERY_RESULT, &ns);  // waits for the GPU
        t.sumMs[k] += double(ns) / kNsPerMs;
        t.pending[k] = false;
    }
    t.calls += 1;
    if (t.calls % kReportEvery != 0) return;
    const double n = kReportEvery;
    std::fprintf(stderr,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                 t.sumMs[0] / n, t.sumMs[1] / n, t.sumMs[2] / n, t.sumMs[3] / n, t.sumMs[4] / n, t.sumMs[5] / n,
                 t.sumMs[6] / n, t.sumMs[7] / n);
    std::fflush(stderr);
    for (double& sum : t.sumMs) sum = 0.0;
    t.calls = 0;  // counted per line, so a host running for years never overflows it
}

}  // namespace instrumentation
