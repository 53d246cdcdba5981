// Fragment shaders of the reveal field: per-pixel motion of the stabilised input, counted
// over a 3 × 3 neighbourhood so that isolated changed pixels are ignored, with a trail.
// Output (history, raw motion, 0, 1), in the input's texture space.
#pragma once

#include <string>

namespace fields {

// Whether the stabilised input changed at q between the previous frame and this one.
inline constexpr const char* kRevealMovedFn = R"(
const vec3 kLumaWeights = vec3( 0.299, 0.587, 0.114 );

float moved( vec2 q )
{
	vec4 c = texture( curTex, q );
	vec4 p = texture( prevTex, q );
	float change = max( abs( dot( c.rgb, kLumaWeights ) - dot( p.rgb, kLumaWeights ) ),
	                    0.8 * abs( c.a - p.a ) );
	return change >= thr ? 1.0 : 0.0;
}
)";

// The end of main once the count n and the spread history hb are known: the history faded
// by decay, never below this frame's raw motion. While warming up (warm 0) the trail is
// not carried: it was made at another time, before reveal switched off or the stabilised
// input restarted.
inline constexpr const char* kRevealTrail = R"(
	float h = warm > 0.5 ? max( raw, hb * decay ) : raw;
	fragColor = vec4( h, raw, 0.0, 1.0 );
}
)";

// One pass: every pixel tests its eight neighbours again, 18 reads of the stabilised input
// per pixel. The faithful path, and the reference of the two-pass form below.
inline const std::string& RevealOnePassFS() {
    static const std::string text = std::string(R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;
)") + kRevealMovedFn + R"(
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
)" + kRevealTrail;
    return text;
}

// The two-pass form. First every pixel's own test, once, into an R8 target of the same
// size (1 where it moved)...
inline const std::string& RevealMovedFS() {
    static const std::string text = std::string(R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float thr;
)") + kRevealMovedFn + R"(
void main()
{
	fragColor = vec4( moved( uv ) );
}
)";
    return text;
}

// ...then the count over the 3 × 3 neighbourhood from those tests and the same trail. The
// one-pass form samples at texel centres, so here whole texels are read without filtering
// (cheaper), clamped at the edges as the samples are.
inline const std::string& RevealCountFS() {
    static const std::string text = std::string(R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D movedTex;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;

void main()
{
	ivec2 at = ivec2( gl_FragCoord.xy );
	ivec2 last = textureSize( movedTex, 0 ) - 1;
	float n = 0.0;
	for( int j = -1; j <= 1; ++j )
		for( int i = -1; i <= 1; ++i )
			n += texelFetch( movedTex, clamp( at + ivec2( i, j ), ivec2( 0 ), last ), 0 ).r;
	float raw = smoothstep( 2.5, 5.0, n ) * warm;

	float hb = 0.5 * texelFetch( histTex, at, 0 ).r
	         + 0.125 * ( texelFetch( histTex, clamp( at + ivec2( 2, 0 ), ivec2( 0 ), last ), 0 ).r
	                   + texelFetch( histTex, clamp( at - ivec2( 2, 0 ), ivec2( 0 ), last ), 0 ).r
	                   + texelFetch( histTex, clamp( at + ivec2( 0, 2 ), ivec2( 0 ), last ), 0 ).r
	                   + texelFetch( histTex, clamp( at - ivec2( 0, 2 ), ivec2( 0 ), last ), 0 ).r );
)") + kRevealTrail;
    return text;
}

}  // namespace fields
