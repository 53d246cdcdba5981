// A counting GL function table for the benchmark and the tests: every call the code makes
// through the table of platform/gl_api.h is counted by name while counting is on. Only
// the benchmark and the test programs compile this in; the plugin binary never contains
// it (the plugin's own table is untouched until Install is called, and Uninstall puts the
// real functions back).
//
// Install after the GL functions are loaded for good: the plugin loads them on its first
// instance (ffgl/dispatch.cpp), so a host program installs after instantiating once.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Calls per kind over a stretch of frames. A "state query" is any glGet* or glIs* call but
// glGetError, which has its own count; "objects" are calls that make, free or fill GL
// objects or build programs (glGen*, glCreate*, glDelete*, glTexImage2D, glTexSubImage2D,
// glBufferData, glShaderSource, glCompileShader, glLinkProgram, ...); "waits" are calls that
// wait for the GPU to finish work (glFinish, glReadPixels, glGetTexImage, a query object's
// result asked with GL_QUERY_RESULT).
struct GLCallCounts {
    long calls = 0, draws = 0, stateQueries = 0, errorChecks = 0, objects = 0, waits = 0;
    // Every function called, with its count, in the order of platform/gl_api.h.
    std::vector<std::pair<std::string, long>> byName;
    long Of(const std::string& name) const;
    // "glIsEnabled 14, glGetIntegerv 3, ..." for the functions of one kind (or all).
    enum class Kind { kAll, kStateQueries, kObjects, kWaits };
    std::string Describe(Kind kind = Kind::kAll) const;
};

class GLCallCounter {
public:
    // Puts the counting table in front of the loaded functions; counting starts off.
    static void Install();
    // Gives the real functions back.
    static void Uninstall();
    static bool Installed();

    // Zeroes the counts and counts from now on.
    static void Start();
    // Stops counting; the counts since Start.
    static GLCallCounts Stop();
};

}  // namespace platform
