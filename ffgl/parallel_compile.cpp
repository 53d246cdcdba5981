/*
 * Answers whether compiles can be started and polled, whether one has finished, and whether frames
 * must wait for their programs. The first question in a context reads its extension list and keeps
 * the answer under the context pointer; later ones from that context find it there. Test modes are
 * looked at before the driver or the clock, so they override both.
 */
#include "ffgl/parallel_compile.h"

#include "ffgl/frame_clock.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace ffglex {
namespace {

struct ContextAnswer {
    const void* context;
    bool available;
};

std::mutex& AnswersMutex() {
    static std::mutex m;
    return m;
}

std::vector<ContextAnswer>& Answers() {
    static std::vector<ContextAnswer> answers;
    return answers;
}

ParallelCompileMode gMode = ParallelCompileMode::kDriver;
ProgramWaitMode gWaitMode = ProgramWaitMode::kFollowClock;

bool ExtensionListed() {
    if (!glGetStringi) return false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (!name) continue;
        if (std::strcmp(name, "GL_KHR_parallel_shader_compile") == 0 ||
            std::strcmp(name, "GL_ARB_parallel_shader_compile") == 0)
            return true;
    }
    return false;
}

bool AskDriver() {
    if (!ExtensionListed()) return false;
    // 0xFFFFFFFF: the driver's own choice of thread count.
    if (glMaxShaderCompilerThreadsKHR)
        glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);
    else if (glMaxShaderCompilerThreadsARB)
        glMaxShaderCompilerThreadsARB(0xFFFFFFFFu);
    // The listing alone decides: a context with neither thread-count function loaded still counts
    // as available.
    return true;
}

}  // namespace

bool ParallelCompileAvailable() {
    if (gMode == ParallelCompileMode::kAbsent) return false;
    if (gMode == ParallelCompileMode::kHoldUnfinished) return true;
    const void* context = platform::CurrentGLContext();
    // Held until return, across the driver query too, so two threads cannot both add an entry for
    // one context.
    std::lock_guard<std::mutex> lock(AnswersMutex());
    for (const ContextAnswer& a : Answers())
        if (a.context == context) return a.available;
    const bool available = AskDriver();
    Answers().push_back({context, available});
    return available;
}

bool CompileFinished(GLuint program) {
    if (gMode == ParallelCompileMode::kHoldUnfinished) return false;
    // Starts as finished: a failed query leaves it untouched, and a caller that polls is not kept
    // waiting for good.
    GLint done = GL_TRUE;
    glGetProgramiv(program, GL_COMPLETION_STATUS_KHR, &done);
    return done != GL_FALSE;
}

bool FramesWaitForPrograms() {
    switch (gWaitMode) {
        case ProgramWaitMode::kWait: return true;
        case ProgramWaitMode::kNoWait: return false;
        case ProgramWaitMode::kFollowClock: break;
    }
    return ffglqs::FrameClock::DemoClockEnabled();
}

void SetParallelCompileModeForTesting(ParallelCompileMode mode) { gMode = mode; }

void SetProgramWaitModeForTesting(ProgramWaitMode mode) { gWaitMode = mode; }

void ForgetParallelCompileAnswersForTesting() {
    std::lock_guard<std::mutex> lock(AnswersMutex());
    Answers().clear();
}

}  // namespace ffglex
