// Fragment shader of the blit: the picture of a texture on unit "src", one read per pixel.
// It brings an offscreen picture (the scaled target, the debris picture without pieces)
// into the host's framebuffer.
#pragma once

namespace framework {

inline constexpr const char* kBlitFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
void main()
{
	fragColor = texture( src, uv );
}
)";

}  // namespace framework
