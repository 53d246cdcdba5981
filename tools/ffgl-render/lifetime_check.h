// A check for hosts that create and destroy instances all the time (clip changes, preview
// thumbnails): the plugin is instantiated, drawn once and de-instantiated over and over,
// and each lifetime must leave GL without a pending error.
#pragma once

#include "tools/ffgl-render/image.h"
#include "tools/ffgl-render/parameter_settings.h"
#include "tools/ffgl-render/plugin_host.h"

#include <string>
#include <vector>

namespace ffglrender {

// Needs a current GL context. Each of the `lifetimes` instances gets `settings` and draws
// `premultiplied` once. Fails naming the first lifetime that failed or left a GL error.
bool CheckInstanceLifetimes(const PluginLibrary& library, const std::vector<ParameterSetting>& settings,
                            const Image& premultiplied, int lifetimes, std::string* error);

}  // namespace ffglrender
