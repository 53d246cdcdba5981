#include "tools/ffgl-render/cube_export.h"

#include "tools/ffgl-render/gl_surfaces.h"
#include "tools/ffgl-render/numbers.h"
#include "tools/ffgl-render/output_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace ffglrender {
namespace {

// Parameters that move, blur or add pixels, with the value that turns each off. A plugin
// that has none of them simply bakes with its own settings.
struct BakeOverride {
    const char* name;
    const char* value;
};
constexpr BakeOverride kBakeOverrides[] = {
    {"Scope", "Full Frame"}, {"Motion_Mode", "No Motion"}, {"Inertia", "0"},
    {"Studio_3D", "0"},      {"Debris", "0"},              {"Material", "None"},
    {"Edge_Smooth", "0"},    {"Volume_3D", "0"},           {"Render_Scale", "Full"},
};

// Frames rendered before the one kept, so that effects which settle over a frame or two
// (warm-up of temporal passes) are baked in their steady state.
constexpr int kSettleFrames = 2;

// Opaque identity lattice, red fastest, then green, then blue: pixel (r, g + size * b),
// top row first, the order the .cube data lines follow.
std::vector<float> IdentityLattice(int size) {
    std::vector<float> rgba;
    rgba.reserve(size_t(size) * size * size * 4);
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
                for (float v : {float(r), float(g), float(b), float(size - 1)}) rgba.push_back(v / float(size - 1));
    return rgba;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
    const std::string temporary = TemporaryNameFor(path);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = "cannot write '" + path + "': " + std::strerror(written ? errno : savedErrno);
        DiscardFile(temporary);
        return false;
    }
    return CommitFile(temporary, path, error);
}

}  // namespace

bool ExportCube(const PluginLibrary& library, const std::vector<ParameterSetting>& settings, const CubeJob& job,
                std::string* error) {
    if (!CheckWritable(job.path, error)) return false;
    const int n = job.size;
    const int width = n, height = n * n;
    auto instance = PluginInstance::Create(library, width, height, error);
    if (!instance) return false;
    const std::vector<ParameterInfo> table = library.Parameters(instance->Id());

    for (const ParameterSetting& s : settings) {
        if (s.isText) instance->SetText(s.index, s.text);
        else instance->SetFloat(s.index, s.value);
    }
    std::set<FFUInt32> forced;
    for (const BakeOverride& o : kBakeOverrides) {
        const ParameterInfo* p = FindParameter(table, o.name);
        ParameterSetting s;
        std::string ignored;
        if (p && p->name == o.name && ResolveValue(*p, o.value, &s, &ignored)) {
            instance->SetFloat(s.index, s.value);
            forced.insert(s.index);
        }
    }

    GlSurfaces surfaces;
    if (!surfaces.Create(width, height, GlSurfaces::Format::kRgba32F, error)) return false;
    surfaces.UploadInput(IdentityLattice(n));
    bool processed = true;
    for (int frame = 0; frame <= kSettleFrames && processed; ++frame) {
        const double seconds = frame / job.fps;
        instance->SetTime(seconds);
        instance->SetBeat(float(job.bpm), float(std::fmod(seconds * job.bpm / 240.0, 1.0)));
        surfaces.BindOutput();
        processed = instance->Process(surfaces.InputTexture(), width, height, surfaces.OutputFramebuffer());
    }
    std::vector<float> out;
    if (processed) surfaces.ReadOutput(&out);
    surfaces.Release();
    if (!processed) {
        *error = "plugin '" + library.Path() + "' failed to process the LUT lattice";
        return false;
    }

    std::string text;
    text += "# 3D LUT baked by ffgl-render from \"" + library.Name() + "\" (" + library.Path() + ")\n";
    text += "# Parameter values of the bake (* = set so that only colour is baked):\n";
    for (const ParameterInfo& p : table) {
        if (p.IsText()) continue;
        float value = 0.0f;
        if (!instance->GetFloat(p.index, &value)) continue;
        text += "#   " + p.name + " = " + DescribeValue(p, value) + (forced.count(p.index) ? " *" : "") + "\n";
    }
    text += "TITLE \"" + library.Name() + "\"\n";
    text += "LUT_3D_SIZE " + std::to_string(n) + "\n";
    text += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    for (size_t i = 0; i < out.size(); i += 4) {
        // The bake is opaque, but a plugin may still lower alpha: store the straight colour.
        const float a = out[i + 3];
        for (int c = 0; c < 3; ++c) {
            float v = a > 1e-4f ? out[i + c] / a : 0.0f;
            v = std::isfinite(v) ? std::fmin(std::fmax(v, 0.0f), 1.0f) : 0.0f;
            text += FormatFixed(v, 6);
            text += c < 2 ? ' ' : '\n';
        }
    }
    return WriteTextFile(job.path, text, error);
}

}  // namespace ffglrender
