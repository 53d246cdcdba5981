// Guarded stand-ins for the GLSL built-ins whose results are undefined at their edges
// (pow of a negative base, sqrt/log of non-positive values, atan(0, 0), normalize of a
// zero vector, smoothstep with equal or reversed edges). The composition places this
// block ahead of the common prelude and rewrites calls in the text after it to reach
// these wrappers; the block itself calls the real built-ins.
#pragma once

namespace shaders {

// GLSL text: begins and ends with a newline.
extern const char* const kSafeMathFS;

}  // namespace shaders
