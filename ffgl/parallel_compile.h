// The driver's parallel shader compilation (GL_KHR_parallel_shader_compile or
// GL_ARB_parallel_shader_compile), asked for once per context.
//
// With it, glCompileShader and glLinkProgram may return before the work is done and
// GL_COMPLETION_STATUS_KHR answers, without waiting, whether it is. Programs that a frame
// can do without (main-pass variants, debris programs) are then started and polled rather
// than waited for, so switching a feature on never holds a frame up for a compile.
#pragma once

#include "platform/gl_api.h"

namespace ffglex {

// True when the current context offers parallel compilation. The first call in a context
// also asks the driver for as many compiler threads as it likes.
bool ParallelCompileAvailable();

// Whether the link of `program`, started with parallel compilation, has finished. Never
// waits.
bool CompileFinished(GLuint program);

// Whether frames wait for the programs whose lateness would change the picture (the
// reveal field, the debris), so that the bytes of a render do not depend on how fast the
// driver compiles. True under the host clock (FX_DEMO_CLOCK), the mode of reproducible
// renders that ffgl-render sets; a live host runs on the wall clock and never waits.
// Programs that draw the same bytes late or early (main-pass variants, copies) are never
// waited for.
bool FramesWaitForPrograms();

// For tests: pretend the extension is missing, or that started compiles stay unfinished
// until the mode returns to kDriver.
enum class ParallelCompileMode { kDriver, kAbsent, kHoldUnfinished };
void SetParallelCompileModeForTesting(ParallelCompileMode mode);

// For tests: whether frames wait for their programs, whatever the clock (kFollowClock
// returns to the rule above).
enum class ProgramWaitMode { kFollowClock, kWait, kNoWait };
void SetProgramWaitModeForTesting(ProgramWaitMode mode);

// For tests: forget what each context answered about the extension, so that the next
// question reads the extension list again.
void ForgetParallelCompileAnswersForTesting();

}  // namespace ffglex
