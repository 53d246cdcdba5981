// Fragment shader of the inertia low-pass: the spring displacement averaged over nine taps
// on a golden-angle spiral filling a disc of 0.04 frame heights.
#pragma once

namespace fields {

// The main effect wrapper takes the same nine taps per pixel when this pass does not run,
// so the tap pattern is shared through this text. Output (mean displacement, 0, 1).
inline constexpr const char* kInertiaFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D physTex;
uniform float aspYX;

void main()
{
	vec2 sum = vec2( 0.0 );
	float weightSum = 0.0;
	for( int n = 0; n < 9; ++n )
	{
		float a = 2.39996 * float( n );
		float r = n == 0 ? 0.0 : 0.04 * sqrt( float( n ) / 8.0 );
		vec2 o = vec2( cos( a ) * r * aspYX, sin( a ) * r );
		float w = n == 0 ? 2.0 : 1.0;
		sum += w * texture( physTex, clamp( uv + o, 0.0, 1.0 ) ).ba;
		weightSum += w;
	}
	fragColor = vec4( sum / weightSum, 0.0, 1.0 );
}
)";

}  // namespace fields
