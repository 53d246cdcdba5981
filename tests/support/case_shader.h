// Many shader cases in one program: case i is drawn into the pixel column x = i, so one
// compile and one render evaluate a whole table of GLSL expressions.
#pragma once

#include "framework/shader_composition.h"

#include <string>
#include <vector>

namespace testsupport {

// An effect text whose main writes, at pixel column i, the vec4 expression cases[i]
// (transparent black past the last case). `helpers` is GLSL placed ahead of main.
std::string CaseTableEffect(const std::vector<std::string>& cases, const std::string& helpers = "");

// The complete fragment text of that effect, composed as a main pass with the given
// switches and prefixed with the plugin's header and parameter uniforms.
std::string CaseTableFragment(const std::vector<std::string>& cases, const std::string& helpers = "",
                              const framework::CompositionSwitches& switches = {});

}  // namespace testsupport
