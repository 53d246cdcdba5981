// The process-wide registry of linked GL programs.
//
// Programs are keyed by the GL context that made them and by their full source text, so
// every instance of the plugin in one host context shares each identical program (the
// composed effect program included) and compiles it once. One mutex guards the registry;
// compiling and linking happen outside it.
#pragma once

#include "platform/gl_api.h"

#include <string>
#include <vector>

namespace ffglex {

struct ProgramSources {
    std::string vertex;
    std::string geometry;  // empty when the program has no geometry stage
    std::string fragment;
    std::vector<std::string> varyings;  // transform-feedback outputs, in order
};

// The registry key of a set of sources: vertex, 0x01, geometry, 0x01, fragment, 0x01, then
// each varying followed by 0x02.
std::string ProgramKey(const ProgramSources& sources);

// A program for the current context: the cached one (reference count raised) or a newly
// compiled and linked one (count 1). Returns 0 on a compile or link failure, after writing
// the failure to the debug output.
GLuint AcquireProgram(const ProgramSources& sources);

// As AcquireProgram, but with the driver's parallel compilation (when the context offers
// it) the program may come back still compiling: it is then entered in the registry as
// pending, shared like any other, and ProgramBuild tells when it is done. Without the
// extension this is AcquireProgram. 0 when the compile could not even be started.
GLuint AcquireProgramStarted(const ProgramSources& sources);

enum class BuildState { kReady, kPending, kFailed };

// While one of these lives on the calling thread with `wait` true, ProgramBuild waits for
// a pending program (reads its outcome, which blocks in the driver until it is done)
// instead of answering kPending. For frames that must not depend on the compile speed.
class ScopedWaitForPrograms {
public:
    explicit ScopedWaitForPrograms(bool wait);
    ~ScopedWaitForPrograms();
    ScopedWaitForPrograms(const ScopedWaitForPrograms&) = delete;
    ScopedWaitForPrograms& operator=(const ScopedWaitForPrograms&) = delete;

private:
    bool previous_;
};

// The state of an acquired program, without waiting on the driver (unless a
// ScopedWaitForPrograms asks for it). A pending program that
// has finished is completed here: its status is read, a failure written to the debug
// output as AcquireProgram does, and its shaders are deleted. A failed program stays
// registered (and answers kFailed) until its holders release it. Unknown programs answer
// kFailed.
BuildState ProgramBuild(GLuint program);

// Drops one reference; at zero the entry leaves the registry and its program is deleted
// when it is still a valid program object. Unknown programs are ignored.
void ReleaseProgram(GLuint program);

// For tests: how many references the registry holds for a program in the current context.
int ProgramReferenceCount(GLuint program);

}  // namespace ffglex
