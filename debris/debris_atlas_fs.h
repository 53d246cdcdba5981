// Fragment shader of the debris atlas: 12 × 8 tiles of 32 × 32 texels, piece i in tile
// (i mod 12, i div 12) counted from the bottom left. A piece born this frame gets the
// square patch of the picture around its birth position, `size` frame heights to each
// side (aspect-correct); every other tile is copied unchanged.
#pragma once

namespace debris {

inline constexpr const char* kDebrisAtlasFS = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;

const vec2 kTiles = vec2( 12.0, 8.0 );

void main()
{
	vec2 t = floor( uv * kTiles );
	int i = int( t.y * kTiles.x + t.x );
	vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
	if( S2.b < 0.5 )
	{
		// The texel itself: the same value a filtered read at its centre gives.
		fragColor = texelFetch( prevAtlas, ivec2( gl_FragCoord.xy ), 0 );
		return;
	}
	vec2 loc = fract( uv * kTiles ) * 2.0 - 1.0;
	vec2 birth = texelFetch( s0Tex, ivec2( i, 0 ), 0 ).xy;
	fragColor = texture( fxTex, birth + loc * S2.r * vec2( 1.0 / aspect, 1.0 ) );
}
)";

}  // namespace debris
