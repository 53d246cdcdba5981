// Fragment shaders of the mask field: the mask itself, the separable blurs and the
// smoothing over time. All draw one screen quad with the common pass vertex shader.
#pragma once

#include "fields/field_glsl_parts.h"

namespace fields {

// Subject coverage and luma at field resolution, from four samples a quarter texel apart.
// r = coverage by maskMode (0 alpha, 1 luma key, 2 whole frame), a = mean premultiplied
// luma; g and b are filled by the blur passes.
inline constexpr const char* kMaskFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

const vec3 kLumaWeights = vec3( 0.299, 0.587, 0.114 );

)" FX_FIELD_COVERAGE_GLSL R"(
void main()
{
	vec2 o = fieldTexel * 0.25;
	int mode = int( floor( maskMode + 0.5 ) );
	float m = 0.0;
	float l = 0.0;
	for( int k = 0; k < 4; ++k )
	{
		vec2 q = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
		vec4 s = texture( inputTexture, clamp( q, 0.0, 1.0 ) * maxUV );
		vec3 colour = s.a > 1e-4 ? s.rgb / s.a : vec3( 0.0 );
		float y = dot( colour, kLumaWeights );
		m += coverage( mode, s, y );
		l += y * s.a;
	}
	fragColor = vec4( m * 0.25, 0.0, 0.0, l * 0.25 );
}
)";

// Either direction of the blur passes (kBlurFS) over the mask of Scope "Full Frame"
// (maskMode 2), in one read instead of 25. Coverage is 1 at every texel there, so each
// blur of it is a sum of w · 1 divided by the same sum of w: 1 exactly; r and a pass
// through from the same filtered read at uv that kBlurFS takes. The same bits.
inline constexpr const char* kWholeFrameBlurFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;

void main()
{
	vec4 cur = texture( src, uv );
	fragColor = vec4( cur.r, 1.0, 1.0, cur.a );
}
)";

// One direction of the two Gaussian blurs of the mask. passIndex 0 (horizontal) blurs r
// into g (9 taps, sigma 2 texels) and into b (15 taps 3 texels apart, sigma about 12);
// passIndex 1 (vertical) finishes g from g and b from b. r and a pass through. Taps fall on
// texel centres; the clamp-to-edge targets repeat the border texel beyond the edge.
inline constexpr const char* kBlurFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
	vec4 cur = texture( src, uv );
	bool horizontal = passIndex < 0.5;

	float smallSum = 0.0;
	float smallWeight = 0.0;
	for( int i = -4; i <= 4; ++i )
	{
		float w = exp( -float( i * i ) / 8.0 );
		vec4 s = texture( src, uv + dir * float( i ) );
		smallSum += w * ( horizontal ? s.r : s.g );
		smallWeight += w;
	}

	float largeSum = 0.0;
	float largeWeight = 0.0;
	for( int i = -7; i <= 7; ++i )
	{
		float w = exp( -float( i * i ) / 32.0 );
		vec4 s = texture( src, uv + 3.0 * dir * float( i ) );
		largeSum += w * ( horizontal ? s.r : s.b );
		largeWeight += w;
	}

	fragColor = vec4( cur.r, smallSum / smallWeight, largeSum / largeWeight, cur.a );
}
)";

// Temporal smoothing of all four mask channels. Small changes move by the weight amin,
// changes of 0.35 or more are taken at once so that real motion never lags.
inline constexpr const char* kMaskSmoothFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
	vec4 cur = texture( curTex, uv );
	vec4 prev = texture( prevTex, uv );
	vec4 k = clamp( vec4( amin ) + smoothstep( 0.06, 0.35, abs( cur - prev ) ), 0.0, 1.0 );
	fragColor = warm > 0.5 ? mix( prev, cur, k ) : cur;
}
)";

}  // namespace fields
