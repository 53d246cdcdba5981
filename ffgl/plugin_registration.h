// What a plugin registers with the FFGL layer: its information records, its factory and,
// optionally, its thumbnail.
// The plugin defines RegisteredPlugin() once; plugMain answers from it.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "ffgl/thumbnail.h"

class CFFGLPlugin;

namespace ffgl {

// Builds one plugin object (constructors only, no GL work) and stores it in *out.
using PluginFactory = FFResult (*)(CFFGLPlugin** out);

struct PluginRegistration {
    PluginInfoStruct info;
    PluginExtendedInfoStruct extendedInfo;
    PluginFactory factory;
    ThumbnailSource thumbnail = nullptr;
};

const PluginRegistration& RegisteredPlugin();

}  // namespace ffgl
