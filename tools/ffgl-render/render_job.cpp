#include "tools/ffgl-render/render_job.h"

#include "tools/ffgl-render/gl_surfaces.h"
#include "tools/ffgl-render/progress.h"

#include <cmath>

namespace ffglrender {

float BarPhase(double seconds, double bpm) {
    constexpr double kBeatsPerBar = 4.0;
    return float(std::fmod(seconds * bpm / 60.0 / kBeatsPerBar, 1.0));
}

bool RenderClip(PluginInstance& instance, FrameSource& source, FrameSink& sink, const RenderJob& job,
                std::string* error) {
    GlSurfaces surfaces;
    if (!surfaces.Create(source.Width(), source.Height(), GlSurfaces::Format::kRgba8, error)) return false;
    Progress progress(source.FrameCount());
    bool ok = true;
    Image input, output;
    for (int frame = 0;; ++frame) {
        bool end = false;
        if (!source.Next(&input, &end, error)) {
            ok = end;
            break;
        }
        const double seconds = frame / job.fps;
        instance.SetTime(seconds);
        instance.SetBeat(float(job.bpm), BarPhase(seconds, job.bpm));
        surfaces.UploadInput(input);
        surfaces.BindOutput();
        if (!instance.Process(surfaces.InputTexture(), source.Width(), source.Height(),
                              surfaces.OutputFramebuffer())) {
            *error = "the plugin failed to process frame " + std::to_string(frame);
            ok = false;
            break;
        }
        surfaces.ReadOutput(&output);
        if (!sink.Write(job.compare ? SideBySide(input, output) : output, error)) {
            ok = false;
            break;
        }
        progress.Step(frame + 1);
    }
    progress.Finish();
    surfaces.Release();
    if (ok) ok = sink.Finish(error);
    if (!ok) sink.Abort();
    return ok;
}

}  // namespace ffglrender
