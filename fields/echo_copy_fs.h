// Fragment shader of the past-frame capture: the visible part of the input picture,
// stretched over the whole echo target.
#pragma once

namespace fields {

inline constexpr const char* kEchoCopyFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
void main()
{
	fragColor = texture( inputTexture, uv * maxUV );
}
)";

}  // namespace fields
