// Fragment shader of the edge stabilisation: eases the input's alpha over time and keeps
// the previous colour where the alpha has almost vanished.
#pragma once

namespace fields {

// uv spans the whole allocated input texture, so the output keeps the input's layout.
// Alpha jumps of 0.45 or more are taken at once; smaller ones move by the weight amin.
// The target has 8 bits per channel: an eased step of less than one level would round back
// to the old alpha and stop short of the target for good (a faint outline left behind by a
// subject that has gone). The alpha therefore moves at least one level, or onto the target.
inline constexpr const char* kStabFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
	vec4 cur = texture( inputTexture, uv );
	vec4 prev = texture( prevTex, uv );
	float k = clamp( amin + smoothstep( 0.1, 0.45, abs( cur.a - prev.a ) ), 0.0, 1.0 );
	float as = warm > 0.5 ? mix( prev.a, cur.a, k ) : cur.a;
	const float kLevel = 1.0 / 255.0;
	if( abs( as - prev.a ) < kLevel )
		as = prev.a + clamp( cur.a - prev.a, -kLevel, kLevel );
	vec3 colour = vec3( 0.0 );
	if( cur.a > 0.02 )
		colour = cur.rgb / cur.a;
	else if( prev.a > 0.001 )
		colour = prev.rgb / prev.a;
	fragColor = vec4( colour * as, as );
}
)";

}  // namespace fields
