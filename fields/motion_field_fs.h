// Fragment shader of the motion field: raw luma change against the previous frame and a
// trail that spreads a little to its neighbours and fades.
#pragma once

#include "fields/field_glsl_parts.h"

namespace fields {

// Output (history, raw motion, mean luma, 1). The luma in b is the next frame's reference.
inline constexpr const char* kMotionFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3( 0.299, 0.587, 0.114 );

)" FX_FIELD_MOTION_TEXEL_GLSL R"(
float lumaAt( vec2 q )
{
	return dot( texture( inputTexture, clamp( q, 0.0, 1.0 ) * maxUV ).rgb, kLumaWeights );
}

void main()
{
	vec2 o = fieldTexel * 0.25;
	float lc = 0.25 * ( lumaAt( uv + vec2( -o.x, -o.y ) ) + lumaAt( uv + vec2( o.x, -o.y ) )
	                  + lumaAt( uv + vec2( -o.x, o.y ) ) + lumaAt( uv + vec2( o.x, o.y ) ) );
	vec4 prev = texture( prevTex, uv );
	fragColor = motionTexel( lc, prev );
}
)";

}  // namespace fields
