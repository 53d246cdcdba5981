// GPU time of each stage of the frame pipeline, printed to the standard error stream.
//
// Switched on by the environment variable FX_PASS_TIMES (any value, empty too) existing
// when the library is loaded; it never changes afterwards. Each stage marker ends the
// previous stage's GL_TIME_ELAPSED query and begins its own; the report at the end of the
// render call reads every query back, waiting for the GPU, and every 30 reports prints
//   passes ms: stab 0.123 fields 0.456 hist 0.000 pre 0.000 state 0.000 main 0.789 blit 0.000 debris 0.012
// with the average GPU milliseconds per render call of each stage over those 30 calls.
// Off, a marker costs one flag test.
#pragma once

#include "platform/gl_api.h"

namespace instrumentation {

// The stages, in pipeline order; the index is the position in the printed line.
enum PassIndex : int {
    kPassStab = 0,
    kPassFields,
    kPassHist,
    kPassPre,
    kPassState,
    kPassMain,
    kPassBlit,
    kPassDebris,
    kPassCount
};

constexpr int kReportEvery = 30;  // render calls per printed line

// One record for the whole process, shared by every instance.
struct PassTimers {
    bool enabled = false;
    bool created = false;
    GLuint query[kPassCount] = {};
    bool pending[kPassCount] = {};  // begun since the last report
    double sumMs[kPassCount] = {};  // since the last printed line
    int open = -1;                  // the active query, -1 for none
    int calls = 0;                  // reports since the last printed line
    // The GL context the queries were made in. Query objects belong to one context, so
    // render calls in any other context are neither timed nor counted.
    const void* context = nullptr;
};

PassTimers& passTimers();

// Start of stage `pass`; ends the stage before it.
void beginPassTimer(int pass);

// End of the render call: ends the last stage, adds the results and prints every 30th time.
void reportPassTimes();

}  // namespace instrumentation
