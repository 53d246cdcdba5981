// ffgl-render: a headless FFGL 2.x host. Loads a plugin through plugMain only, makes its own
// OpenGL 4.1 core context (EGL without a display on Linux, WGL on a hidden window on
// Windows) and drives the plugin frame by frame like a live-video host, reading and
// writing image and video files.
#include "platform/file_system.h"
#include "platform/gl_api.h"
#include "qori_version.h"
#include "tools/ffgl-render/arguments.h"
#include "tools/ffgl-render/cube_export.h"
#include "tools/ffgl-render/demo_clip.h"
#include "tools/ffgl-render/frame_io.h"
#include "tools/ffgl-render/lifetime_check.h"
#include "tools/ffgl-render/output_file.h"
#include "tools/ffgl-render/parameter_settings.h"
#include "tools/ffgl-render/parameter_table.h"
#include "tools/ffgl-render/plugin_host.h"
#include "tools/ffgl-render/render_job.h"
#include "tools/ffgl-render/sequence_pattern.h"
#include "tools/ffgl-render/tool_gl_context.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ffglrender {
namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "ffgl-render: %s\n", message.c_str());
    return 1;
}

std::unique_ptr<FrameSource> OpenSource(const Options& o, std::string* error) {
    if (o.input.empty()) return OpenDemoSource(o.width, o.height, o.fps, o.frames, o.start);
    if (o.start > 0) {
        *error = "--start applies to the built-in demo clip only";
        return nullptr;
    }
    struct stat st;
    if (!IsSequencePattern(o.input) && stat(o.input.c_str(), &st) != 0) {
        *error = "cannot read '" + o.input + "': " + std::strerror(errno);
        return nullptr;
    }
    if (IsPngPath(o.input)) return OpenImageSource(o.input, o.frames, error);
    return OpenVideoSource(o.input, o.frames, error);
}

bool WouldOverwriteInput(const Options& o) {
    if (o.input.empty()) return false;
    if (o.output == o.input) return true;
    const std::string firstOut = IsSequencePattern(o.output) ? SequencePath(o.output, 0) : o.output;
    if (!IsSequencePattern(o.input)) return SameFile(firstOut, o.input);
    for (int i = 0; i < 5; ++i)
        if (SameFile(firstOut, SequencePath(o.input, i))) return true;
    return false;
}

std::unique_ptr<FrameSink> OpenSink(const Options& o, int width, int height, std::string* error) {
    if (IsPngPath(o.output)) return OpenImageSink(o.output, error);
    return OpenVideoSink(o.output, width, height, o.fps, error);
}

// Plugins built on our framework take their shader time from the host time when
// FX_DEMO_CLOCK exists as they start, and from the wall clock otherwise. A baked clip
// follows the host time so its animated details do not depend on how fast this machine
// renders; the variable must be in place before the plugin is loaded.
void ChooseShaderClock(bool wallClock) {
    platform::SetEnvironmentValue("FX_DEMO_CLOCK", wallClock ? nullptr : "1");
}

int Run(const Options& o) {
    std::string error;
    if (!o.output.empty() && WouldOverwriteInput(o))
        return Fail("output '" + o.output + "' would overwrite the input");
    if (!o.cubeFile.empty() && !o.input.empty() && SameFile(o.cubeFile, o.input))
        return Fail("LUT file '" + o.cubeFile + "' would overwrite the input");

    ChooseShaderClock(o.wallClock);
    auto library = PluginLibrary::Load(o.plugin, &error);
    if (!library) return Fail(error);

    auto context = ToolGLContext::Create(&error);
    if (!context || !context->MakeCurrent() || !platform::LoadGLFunctions())
        return Fail("cannot make an OpenGL 4.1 core context: " + (error.empty() ? "GL functions missing" : error));

    std::unique_ptr<FrameSource> source;
    if (!o.output.empty()) {
        source = OpenSource(o, &error);
        if (!source) return Fail(error);
    }
    const int width = source ? source->Width() : o.width;
    const int height = source ? source->Height() : o.height;
    int status = 0;
    {
        auto instance = PluginInstance::Create(*library, width, height, &error);
        if (!instance) return Fail(error);
        const std::vector<ParameterInfo> table = library->Parameters(instance->Id());
        if (o.list) PrintParameterTable(*library, table, stdout);

        std::vector<ParameterSetting> settings;
        for (const std::string& assignment : o.settings) {
            ParameterSetting s;
            if (!ResolveSetting(table, assignment, &s, &error)) return Fail(error);
            settings.push_back(s);
            const bool set = s.isText ? instance->SetText(s.index, s.text) : instance->SetFloat(s.index, s.value);
            if (!set) return Fail("the plugin refused \"" + assignment + "\"");
        }

        if (o.lifetimes > 0) {
            Options firstFrame = o;
            firstFrame.frames = 1;
            auto frames = OpenSource(firstFrame, &error);
            Image frame;
            bool end = false;
            if (!frames || !frames->Next(&frame, &end, &error)) return Fail(end ? "the input has no frame" : error);
            if (!CheckInstanceLifetimes(*library, settings, frame, o.lifetimes, &error)) return Fail(error);
        }

        if (source) {
            auto sink = OpenSink(o, o.compare ? width * 2 : width, height, &error);
            if (!sink) return Fail(error);
            RenderJob job{o.fps, o.bpm, o.compare, o.stats, o.realtime};
            if (!RenderClip(*instance, *source, *sink, job, &error)) status = Fail(error);
        }
        if (status == 0 && !o.cubeFile.empty()) {
            CubeJob cube{o.cubeFile, o.cubeSize, o.fps, o.bpm};
            if (!ExportCube(*library, settings, cube, &error)) status = Fail(error);
        }
    }  // the instance goes before the library deinitialises
    return status;
}

}  // namespace
}  // namespace ffglrender

int main(int argc, char** argv) {
    ffglrender::Options options;
    std::string error;
    if (!ffglrender::ParseArguments(argc, argv, &options, &error)) {
        std::fprintf(stderr, "ffgl-render: %s\n%s", error.c_str(), ffglrender::UsageText());
        return 2;
    }
    if (options.help) {
        std::fputs(ffglrender::UsageText(), stdout);
        return 0;
    }
    // The tool ships in the plugin's packages and carries the release number with it.
    if (options.version) {
        std::printf("ffgl-render %s\n", QORI_VERSION_TEXT);
        return 0;
    }
    return ffglrender::Run(options);
}
