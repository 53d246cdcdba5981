// The parameter table printed by --list.
#pragma once

#include "tools/ffgl-render/plugin_host.h"

#include <cstdio>
#include <vector>

namespace ffglrender {

void PrintParameterTable(const PluginLibrary& library, const std::vector<ParameterInfo>& table, FILE* out);

}  // namespace ffglrender
