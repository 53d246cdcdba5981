// The vertex shader shared by the framework's own passes: the quad's texture coordinate
// reaches the fragment stage as uv (0..1 over the target), the position passes through.
#pragma once

namespace shaders {

inline constexpr const char* kPassVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
void main()
{
	gl_Position = vPosition;
	uv = vUV;
}
)";

}  // namespace shaders
