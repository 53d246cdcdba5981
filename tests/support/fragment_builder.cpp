/*
 * Assembles a fragment shader from the plugin's two header texts, a float uniform per parameter
 * name and the caller's code, in that order, because GLSL needs declarations ahead of their use.
 */
#include "tests/support/fragment_builder.h"

#include "ffgl/effect_shader_texts.h"

namespace testsupport {

const std::vector<std::string>& PluginParameterNames() {
    static const std::vector<std::string> names = {
        "Amount",      "Contrast", "Saturation",   "Balance",  "Volume_3D",   "Mix",
        "Motion_Mode", "Motion",   "Motion_Sens",  "Motion_Decay", "Studio_3D", "Debris",
        "Collide",     "Ground",   "Material",     "Edge_Smooth", "Inertia",  "Scope",
        "Mask_Source", "Luma_Key", "Render_Scale"};
    return names;
}

std::string BuildEffectFragment(const std::string& code) {
    std::string text = std::string(ffglqs::kFragmentHeaderStandard) + ffglqs::kFragmentHeaderInput;
    // Each name is pasted in as an identifier, such as "uniform float Amount;", so it can't
    // contain spaces.
    for (const std::string& name : PluginParameterNames()) text += "uniform float " + name + ";\n";
    return text + code;
}

}  // namespace testsupport
