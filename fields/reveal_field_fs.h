// Fragment shader of the reveal field: per-pixel motion of the stabilised input, counted
// over a 3 × 3 neighbourhood so that isolated changed pixels are ignored, with a trail.
#pragma once

namespace fields {

// Output (history, raw motion, 0, 1), in the input's texture space. While warming up
// (warm 0) the trail is not carried: it was made at another time, before reveal switched
// off or the stabilised input restarted.
inline constexpr const char* kRevealFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3( 0.299, 0.587, 0.114 );

float moved( vec2 q )
{
	vec4 c = texture( curTex, q );
	vec4 p = texture( prevTex, q );
	float change = max( abs( dot( c.rgb, kLumaWeights ) - dot( p.rgb, kLumaWeights ) ),
	                    0.8 * abs( c.a - p.a ) );
	return change >= thr ? 1.0 : 0.0;
}

void main()
{
	float n = 0.0;
	for( int j = -1; j <= 1; ++j )
		for( int i = -1; i <= 1; ++i )
			n += moved( uv + vec2( float( i ), float( j ) ) * texel );
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	float hb = 0.5 * texture( histTex, uv ).r
	         + 0.125 * ( texture( histTex, uv + vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( histTex, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
	                   + texture( histTex, uv + vec2( 0.0, 2.0 * texel.y ) ).r
	                   + texture( histTex, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
	float h = warm > 0.5 ? max( raw, hb * decay ) : raw;
	fragColor = vec4( h, raw, 0.0, 1.0 );
}
)";

}  // namespace fields
