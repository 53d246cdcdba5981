// Builds a complete effect fragment text the way the FFGL fragment builder does for this
// plugin: standard header + input header + one "uniform float NAME;" line per parameter
// (the grade's six, then the framework's fifteen) + the code.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The plugin's 21 parameter names in parameter-index order.
const std::vector<std::string>& PluginParameterNames();

std::string BuildEffectFragment(const std::string& code);

}  // namespace testsupport
