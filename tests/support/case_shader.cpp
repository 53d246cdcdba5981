/*
 * Builds GLSL text by joining strings: a table of expressions becomes an effect body with one if
 * per entry, and that body can then go through main-pass composition and the fragment prefix.
 */
#include "tests/support/case_shader.h"

#include "tests/support/fragment_builder.h"

namespace testsupport {

std::string CaseTableEffect(const std::vector<std::string>& cases, const std::string& helpers) {
    std::string text = helpers + "\nvoid main()\n{\n    int fxCase = int(gl_FragCoord.x);\n    vec4 r = vec4(0.0);\n";
    // Pixel centres lie at half positions, so column 2 has x = 2.5, which int() cuts to 2.
    for (std::size_t i = 0; i < cases.size(); ++i)
        text += "    if (fxCase == " + std::to_string(i) + ") r = vec4(" + cases[i] + ");\n";
    return text + "    fragColor = r;\n}\n";
}

std::string CaseTableFragment(const std::vector<std::string>& cases, const std::string& helpers,
                              const framework::CompositionSwitches& switches) {
    return BuildEffectFragment(framework::ComposeMainPass(CaseTableEffect(cases, helpers), switches));
}

}  // namespace testsupport
