// The texts every effect program is built from: the fragment header (standard uniforms,
// i_uv and the input picture) and the effect vertex shader, which maps the quad's 0..1
// texture coordinate into the input texture's used area (0..maxUV).
#pragma once

namespace ffglqs {

// The fragment header is two texts joined in this order.
inline constexpr const char* kFragmentHeaderStandard =
    "\n\t\t#version 410 core\n\t\tout vec4 fragColor;\n\t\tuniform vec2 resolution;\n\t\tuniform float "
    "time;\n\t\tuniform float deltaTime;\n\t\tuniform int frame;\n\t\tuniform float bpm;\n\t\tuniform "
    "float phase;\n\t";
inline constexpr const char* kFragmentHeaderInput =
    "\n\t\tin vec2 i_uv;\n\t\tuniform sampler2D inputTexture;\n\t";

inline constexpr const char* kEffectVertexShader =
    "\n\t\t#version 410 core\n\t\tuniform vec2 maxUV;\n\n\t\tlayout( location = 0 ) in vec4 "
    "vPosition;\n\t\tlayout( location = 1 ) in vec2 vUV;\n\n\t\tout vec2 i_uv;\n\n\t\tvoid main()\n\t\t{"
    "\n\t\t\tgl_Position = vPosition;\n\t\t\ti_uv = vUV * maxUV;\n\t\t}\n\t";

}  // namespace ffglqs
