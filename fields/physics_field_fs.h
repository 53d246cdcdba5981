// Fragment shader of the physics field: body velocity measured from the soft mask
// (Lucas–Kanade over a 5 × 5 window) and a damped spring per texel driven by the body's
// acceleration.
#pragma once

#include <string>

namespace fields {

inline constexpr const char* kTrackedSignalFS = R"(// The signal that is tracked: soft mask with some luma, this frame and the frame that
// wrote physVTex.
float sig( vec2 q )
{
	vec4 f = texture( fieldTex, q );
	return 0.75 * f.g + 0.25 * f.a;
}

float sigPrev( vec2 q )
{
	vec4 v = texture( physVTex, q );
	return 0.75 * v.b + 0.25 * v.a;
}
)";

// Texels the differences grid reaches beyond each edge of the field. The window points of
// a border texel lie up to 3 texels outside the field and the filtered read takes the next
// texel too; beyond the edge the grid holds the differences of the clamped signal, which
// is what the direct form's filtered reads see there. So the whole field reads the grid.
inline constexpr int kPhysicsDifferencesMargin = 4;

// Two draws per frame with the same inputs: stage 0 writes the spring state
// (spring velocity, soft mask, luma) and stage 1 the field (body velocity, displacement).
// Velocities are in uv units per second, the displacement in uv units.
inline const std::string& PhysicsFS() {
    static const std::string text = std::string(R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
uniform float stage;
#ifdef DIFFERENCES
// Per grid texel: x and y central differences of sig and sig − sigPrev (RGBA32F), on a
// grid kPhysicsDifferencesMargin texels wider than the field on every side; a field uv
// maps onto it by diffFromField (xy scale, zw offset). ringTex, on the same grid: physTex.rg
// and fieldTex.g of each texel (RGBA16F), so that the ring reads one texture, not two.
uniform sampler2D diffTex;
uniform sampler2D ringTex;
uniform vec4 diffFromField;
#endif

)") + kTrackedSignalFS + R"(
void main()
{
	// Spring of about 1.6 Hz with damping ratio 0.35: a visible overshoot.
	const float stiffness = 101.0;
	float damping = 2.0 * 0.35 * sqrt( stiffness );

	vec2 e = fieldTexel;
	vec4 F = texture( fieldTex, uv );
	vec4 P = texture( physTex, uv );
	vec4 V = texture( physVTex, uv );

	float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
	for( int j = -2; j <= 2; ++j )
	{
		for( int i = -2; i <= 2; ++i )
		{
			vec2 q = uv + vec2( float( i ), float( j ) ) * e * 1.5;
			vec2 g;
			float t;
#ifdef DIFFERENCES
			// Away from the edges the filtered differences are the differences of the
			// filtered values.
			vec4 d = texture( diffTex, q * diffFromField.xy + diffFromField.zw );
			g = d.xy / ( 2.0 * e );
			t = d.z / dt;
#else
			g = vec2( sig( q + vec2( e.x, 0.0 ) ) - sig( q - vec2( e.x, 0.0 ) ),
			          sig( q + vec2( 0.0, e.y ) ) - sig( q - vec2( 0.0, e.y ) ) ) / ( 2.0 * e );
			t = ( sig( q ) - sigPrev( q ) ) / dt;
#endif
			float w = exp( -float( i * i + j * j ) * 0.25 );
			sxx += g.x * g.x * w;
			sxy += g.x * g.y * w;
			syy += g.y * g.y * w;
			sxt += g.x * t * w;
			syt += g.y * t * w;
		}
	}

	float tr = sxx + syy;
	float lambda = 0.02 * tr + 0.001;
	float det = ( sxx + lambda ) * ( syy + lambda ) - sxy * sxy;
	vec2 vn = -vec2( ( syy + lambda ) * sxt - sxy * syt, ( sxx + lambda ) * syt - sxy * sxt ) / max( det, 1e-6 );
	vn = clamp( vn, -4.0, 4.0 );
	// Keying and sensor noise is no motion.
	vn *= smoothstep( 0.03, 0.09, length( vn ) );

	// Trust the measurement only where there is structure to track.
	float wt = smoothstep( 20.0, 200.0, tr ) * warm;

	// Velocities from inside the body weigh more, so limbs move as a whole.
	vec2 nsum = vec2( 0.0 );
	float msum = 0.0;
	for( int n = 0; n < 8; ++n )
	{
		float a = 6.2831853 * float( n ) / 8.0;
		vec2 q = uv + vec2( cos( a ), sin( a ) ) * e * 2.5;
#ifdef DIFFERENCES
		vec4 ring = texture( ringTex, q * diffFromField.xy + diffFromField.zw );
		float m = 0.3 + ring.b;
		nsum += m * ring.rg;
#else
		float m = 0.3 + texture( fieldTex, q ).g;
		nsum += m * texture( physTex, q ).rg;
#endif
		msum += m;
	}
	vec2 nbr = nsum / msum;

	// The body keeps its velocity longer than empty space.
	float inside = smoothstep( 0.3, 0.7, F.g );
	float keep = exp( -dt * mix( 4.0, 1.5, inside ) );

	vec2 vel = mix( mix( nbr, P.rg, 0.35 ) * keep, vn, 0.6 * wt ) * warm;
	vec2 acc = clamp( ( vel - P.rg ) / dt, -6.0, 6.0 );

	vec2 sv = V.rg + ( -stiffness * P.ba - damping * V.rg - 3.0 * acc * inertia ) * dt;
	vec2 D = clamp( P.ba + sv * dt, -0.08, 0.08 );

	if( stage < 0.5 )
		fragColor = vec4( sv * warm, F.g, F.a );
	else
		fragColor = vec4( vel, D * warm );
}
)";
    return text;
}

// The physics shader writing the field (location 0) and the spring state (location 1)
// from one evaluation: the same text with the stage choice replaced by both outputs.
// Empty when the text does not have the expected pieces.
inline std::string PhysicsBothOutputsFS() {
    static const char kOneOutput[] = "out vec4 fragColor;";
    static const char kTwoOutputs[] =
        "layout( location = 0 ) out vec4 fragColor;\nlayout( location = 1 ) out vec4 springColor;";
    static const char kStageChoice[] =
        "\tif( stage < 0.5 )\n\t\tfragColor = vec4( sv * warm, F.g, F.a );\n\telse\n\t\tfragColor = vec4( vel, D * warm );\n";
    static const char kBothStages[] = "\tfragColor = vec4( vel, D * warm );\n\tspringColor = vec4( sv * warm, F.g, F.a );\n";
    std::string text = PhysicsFS();
    const std::size_t out = text.find(kOneOutput);
    const std::size_t choice = text.find(kStageChoice);
    if (out == std::string::npos || choice == std::string::npos) return std::string();
    text.replace(choice, sizeof(kStageChoice) - 1, kBothStages);
    text.replace(out, sizeof(kOneOutput) - 1, kTwoOutputs);
    return text;
}

// The two-output text (PhysicsBothOutputsFS) reading the differences target.
inline std::string PhysicsFromDifferencesFS(const std::string& bothOutputs) {
    const std::string version = "#version 410 core\n";
    if (bothOutputs.compare(0, version.size(), version) != 0) return std::string();
    return version + "#define DIFFERENCES 1\n" + bothOutputs.substr(version.size());
}

// Once per texel of the differences grid (the field and kPhysicsDifferencesMargin texels
// beyond each edge, where the signal reads clamp to the border), at texel centres: the x
// and y central differences of sig and the time difference sig − sigPrev, for the physics
// pass to read filtered at its window points. fieldFromGrid maps the grid's uv onto the
// field's (xy scale, zw offset). Location 1 (ringTex of the physics pass): physTex.rg and
// fieldTex.g of the field texel nearest, fetched unfiltered, so the grid repeats the border
// texels beyond the edges as clamped reads do.
inline const std::string& PhysicsDifferencesFS() {
    static const std::string text = std::string(R"(#version 410 core
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
layout( location = 1 ) out vec4 ringColor;
uniform sampler2D fieldTex;
uniform sampler2D physVTex;
uniform sampler2D physTex;
uniform vec2 fieldTexel;
uniform vec4 fieldFromGrid;

)") + kTrackedSignalFS + R"(
void main()
{
	vec2 e = fieldTexel;
	vec2 p = uv * fieldFromGrid.xy + fieldFromGrid.zw;
	fragColor = vec4( sig( p + vec2( e.x, 0.0 ) ) - sig( p - vec2( e.x, 0.0 ) ),
	                  sig( p + vec2( 0.0, e.y ) ) - sig( p - vec2( 0.0, e.y ) ),
	                  sig( p ) - sigPrev( p ), 0.0 );
	ivec2 t = clamp( ivec2( gl_FragCoord.xy ) - ivec2( )" + std::to_string(kPhysicsDifferencesMargin) + R"( ),
	                 ivec2( 0 ), textureSize( fieldTex, 0 ) - 1 );
	ringColor = vec4( texelFetch( physTex, t, 0 ).rg, texelFetch( fieldTex, t, 0 ).g, 0.0 );
}
)";
    return text;
}

// The displacement of a physics field texel, alone: x = ba.x, y = ba.y, bit for bit.
inline constexpr const char* kDisplacementCopyFS = R"(#version 410 core
out vec4 fragColor;
uniform sampler2D physTex;

void main()
{
	fragColor = vec4( texelFetch( physTex, ivec2( gl_FragCoord.xy ), 0 ).ba, 0.0, 1.0 );
}
)";

}  // namespace fields
