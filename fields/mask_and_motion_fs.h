// Fragment shader of the mask and the motion field in one draw: the host picture is read
// once at the four sample points both passes share, instead of once per pass.
#pragma once

#include "fields/field_glsl_parts.h"

namespace fields {

// Location 0: the mask raw value as kMaskFS writes it. Location 1: the motion field texel
// as kMotionFS writes it. Each sum is taken in the order of those shaders, and the coverage
// and the motion texel are the same GLSL text, so both outputs are the same bits.
inline constexpr const char* kMaskAndMotionFS = R"(#version 410 core
in vec2 uv;
layout( location = 0 ) out vec4 maskColor;
layout( location = 1 ) out vec4 motionColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
uniform float sens;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3( 0.299, 0.587, 0.114 );

)" FX_FIELD_COVERAGE_GLSL FX_FIELD_MOTION_TEXEL_GLSL R"(
float lumaAt( vec4 s )
{
	return dot( s.rgb, kLumaWeights );
}

void main()
{
	vec2 o = fieldTexel * 0.25;
	int mode = int( floor( maskMode + 0.5 ) );
	vec4 s[4];
	for( int k = 0; k < 4; ++k )
	{
		vec2 q = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
		s[k] = texture( inputTexture, clamp( q, 0.0, 1.0 ) * maxUV );
	}

	float m = 0.0;
	float l = 0.0;
	for( int k = 0; k < 4; ++k )
	{
		vec3 colour = s[k].a > 1e-4 ? s[k].rgb / s[k].a : vec3( 0.0 );
		float y = dot( colour, kLumaWeights );
		m += coverage( mode, s[k], y );
		l += y * s[k].a;
	}
	maskColor = vec4( m * 0.25, 0.0, 0.0, l * 0.25 );

	float lc = 0.25 * ( lumaAt( s[0] ) + lumaAt( s[1] ) + lumaAt( s[2] ) + lumaAt( s[3] ) );
	vec4 prev = texture( prevTex, uv );
	motionColor = motionTexel( lc, prev );
}
)";

}  // namespace fields
