/*
 * Pulls frames one by one from a source, lets the plugin draw each into an offscreen framebuffer
 * and passes the picture read back to a sink. Time, beat and input texture are set before the
 * plugin is asked to draw. The loop ends when the source runs out or a step fails; after it the GL
 * surfaces are released and the sink is finished or aborted.
 */
#include "tools/ffgl-render/render_job.h"

#include "tools/ffgl-render/gl_surfaces.h"
#include "tools/ffgl-render/progress.h"

#include "platform/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace ffglrender {

float BarPhase(double seconds, double bpm) {
    constexpr double kBeatsPerBar = 4.0;
    // At 120 bpm, 3 seconds are 6 beats or 1.5 bars, so the phase is 0.5.
    return float(std::fmod(seconds * bpm / 60.0 / kBeatsPerBar, 1.0));
}

bool RenderClip(PluginInstance& instance, FrameSource& source, FrameSink& sink, const RenderJob& job,
                std::string* error) {
    GlSurfaces surfaces;
    if (!surfaces.Create(source.Width(), source.Height(), GlSurfaces::Format::kRgba8, error)) return false;
    Progress progress(source.FrameCount());
    bool ok = true;
    Image input, output;
    double totalMs = 0.0, worstMs = 0.0;
    int timedFrames = 0;
    const auto clipStart = std::chrono::steady_clock::now();
    for (int frame = 0;; ++frame) {
        bool end = false;
        if (!source.Next(&input, &end, error)) {
            // Next returns false both at the end of the clip and on an error; `end` tells the two
            // apart.
            ok = end;
            break;
        }
        // Computed from the index rather than summed, so rounding errors do not build up: frame 45
        // at 30 fps is 1.5 s.
        const double seconds = frame / job.fps;
        // Like a live host, which draws each frame when it is due: what the plugin measures
        // by the wall clock (its performance log) then sees real seconds.
        if (job.realtime)
            std::this_thread::sleep_until(clipStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(seconds)));
        instance.SetTime(seconds);
        instance.SetBeat(float(job.bpm), BarPhase(seconds, job.bpm));
        surfaces.UploadInput(input);
        surfaces.BindOutput();
        // The measured span leaves out the upload call before it and the readback after it.
        const auto start = std::chrono::steady_clock::now();
        if (!instance.Process(surfaces.InputTexture(), source.Width(), source.Height(),
                              surfaces.OutputFramebuffer())) {
            *error = "the plugin failed to process frame " + std::to_string(frame);
            ok = false;
            break;
        }
        if (job.stats) {
            glFinish();  // the frame's GL work is done, not just queued
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            ++timedFrames;
        }
        surfaces.ReadOutput(&output);
        if (!sink.Write(job.compare ? SideBySide(input, output) : output, error)) {
            ok = false;
            break;
        }
        progress.Step(frame + 1);
    }
    progress.Finish();
    if (job.stats && timedFrames > 0)
        std::fprintf(stderr, "ffgl-render: %d frames of %dx%d: %.2f ms per frame on average, %.2f ms at most\n",
                     timedFrames, source.Width(), source.Height(), totalMs / timedFrames, worstMs);
    surfaces.Release();
    // Finish can fail too, so its result decides whether Abort follows.
    if (ok) ok = sink.Finish(error);
    if (!ok) sink.Abort();
    return ok;
}

}  // namespace ffglrender
