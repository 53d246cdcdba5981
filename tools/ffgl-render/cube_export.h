// Baking the plugin's colour grade into a 3D LUT in the .cube text format: an identity
// lattice is rendered through a fresh instance with every spatial and temporal feature
// switched off, so each output pixel depends only on the colour of its input pixel.
#pragma once

#include "tools/ffgl-render/parameter_settings.h"
#include "tools/ffgl-render/plugin_host.h"

#include <string>
#include <vector>

namespace ffglrender {

struct CubeJob {
    std::string path;
    int size = 33;  // lattice points per axis
    double fps = 30.0;
    double bpm = 120.0;
};

// Needs a current GL context. `settings` are the user's, applied before the bake's own.
bool ExportCube(const PluginLibrary& library, const std::vector<ParameterSetting>& settings, const CubeJob& job,
                std::string* error);

}  // namespace ffglrender
