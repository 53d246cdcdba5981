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

// Drops one reference; at zero the entry leaves the registry and its program is deleted
// when it is still a valid program object. Unknown programs are ignored.
void ReleaseProgram(GLuint program);

// For tests: how many references the registry holds for a program in the current context.
int ProgramReferenceCount(GLuint program);

}  // namespace ffglex
