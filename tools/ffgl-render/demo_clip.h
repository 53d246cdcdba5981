// The built-in demo clip: a figure with a soft alpha edge over a transparent background
// that walks in from the left, stops, swings its arms and at 3 s flings both arms up in a
// throw. It exercises what a still cannot: inertia of a moving body, reveal by motion, and
// debris shed by moving edges (the throw is the moment that sheds the most from the arms).
#pragma once

#include "tools/ffgl-render/frame_io.h"

#include <memory>

namespace ffglrender {

// Length of the clip when no frame count is given: walk, stop, swing.
constexpr double kDemoSeconds = 4.0;

// One frame of the clip at `seconds`, premultiplied, drawn on the CPU.
Image DrawDemoFrame(int width, int height, double seconds);

// The clip as a frame source from `startSeconds` on; `frames` 0 means the rest of
// kDemoSeconds at `fps` (at least one frame).
std::unique_ptr<FrameSource> OpenDemoSource(int width, int height, double fps, int frames, double startSeconds = 0.0);

}  // namespace ffglrender
