// Rendering a clip through one plugin instance: frames from a source, host time advancing
// at the frame rate, the plugin drawing into the host framebuffer, frames to a sink.
#pragma once

#include "tools/ffgl-render/frame_io.h"
#include "tools/ffgl-render/plugin_host.h"

#include <string>

namespace ffglrender {

struct RenderJob {
    double fps = 30.0;
    double bpm = 120.0;
    bool compare = false;  // input and output side by side
    bool stats = false;    // report the time the plugin takes per frame
    bool realtime = false; // hand out frames no faster than `fps` per second of wall time
};

// Needs a current GL context and an instance made at the source's size. On failure the
// sink is aborted, so no partial file reaches its final name.
bool RenderClip(PluginInstance& instance, FrameSource& source, FrameSink& sink, const RenderJob& job,
                std::string* error);

// Bar phase (0..1) of a 4/4 bar at `bpm` after `seconds`.
float BarPhase(double seconds, double bpm);

}  // namespace ffglrender
