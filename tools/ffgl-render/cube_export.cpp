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

// The lattice as a picture: one size x size tile per blue level (red across, green down),
// tiles laid out row by row in a near-square grid. A square picture keeps the plugin's
// analysis fields, which follow the picture's aspect ratio, small.
struct LatticeLayout {
    int size = 0;
    int tilesPerRow = 0;
    int width = 0;
    int height = 0;

    explicit LatticeLayout(int n) : size(n) {
        tilesPerRow = int(std::ceil(std::sqrt(double(n))));
        width = tilesPerRow * n;
        height = ((n + tilesPerRow - 1) / tilesPerRow) * n;
    }
    // Index of the RGBA float of lattice point (r, g, b), top row first.
    size_t Offset(int r, int g, int b) const {
        const int x = (b % tilesPerRow) * size + r;
        const int y = (b / tilesPerRow) * size + g;
        return (size_t(y) * size_t(width) + size_t(x)) * 4;
    }
};

std::vector<float> IdentityLattice(const LatticeLayout& layout) {
    const int n = layout.size;
    std::vector<float> rgba(size_t(layout.width) * size_t(layout.height) * 4, 0.0f);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float* px = &rgba[layout.Offset(r, g, b)];
                px[0] = float(r) / float(n - 1);
                px[1] = float(g) / float(n - 1);
                px[2] = float(b) / float(n - 1);
                px[3] = 1.0f;
            }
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
    const LatticeLayout layout(n);
    const int width = layout.width, height = layout.height;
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
    surfaces.UploadInput(IdentityLattice(layout));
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
    // Data lines run red fastest, then green, then blue.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float* px = &out[layout.Offset(r, g, b)];
                // The bake is opaque, but a plugin may still lower alpha: store the straight colour.
                for (int c = 0; c < 3; ++c) {
                    float v = px[3] > 1e-4f ? px[c] / px[3] : 0.0f;
                    v = std::isfinite(v) ? std::fmin(std::fmax(v, 0.0f), 1.0f) : 0.0f;
                    text += FormatFixed(v, 6);
                    text += c < 2 ? ' ' : '\n';
                }
            }
    return WriteTextFile(job.path, text, error);
}

}  // namespace ffglrender
