// GLSL shared by the field shaders that draw alone and the one that draws the mask and the
// motion field together (kMaskFS, kMotionFS, kMaskAndMotionFS). They are string literals,
// not constants, so that each shader text is joined from them at compile time; one text
// for each formula keeps the combined draw the same bits as the two passes.
#pragma once

// Subject coverage of one picture sample by mask mode (0 alpha, 1 luma key, 2 whole
// frame); y is the sample's un-premultiplied luma. Needs uniform lumaKey.
#define FX_FIELD_COVERAGE_GLSL \
    "\n" \
    "float coverage( int mode, vec4 s, float y )\n" \
    "{\n" \
    "\tif( mode == 1 )\n" \
    "\t\treturn s.a < 1e-4 ? 0.0 : smoothstep( lumaKey - 0.04, lumaKey + 0.04, y );\n" \
    "\tif( mode >= 2 )\n" \
    "\t\treturn 1.0;\n" \
    "\treturn s.a;\n" \
    "}\n"

// The motion field's texel from the mean luma lc of this frame and prev, the texel of the
// last one: raw luma change, and a trail that spreads a little to its neighbours and fades.
// Output (history, raw motion, mean luma, 1); b is the next frame's reference. Needs
// uniforms prevTex, fieldTexel, sens, decay and warm.
#define FX_FIELD_MOTION_TEXEL_GLSL \
    "\n" \
    "vec4 motionTexel( float lc, vec4 prev )\n" \
    "{\n" \
    "\tfloat thr = mix( 0.14, 0.012, sens );\n" \
    "\tfloat raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - prev.b ) ) * warm;\n" \
    "\n" \
    "\tfloat nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r\n" \
    "\t                  + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r\n" \
    "\t                  + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r\n" \
    "\t                  + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );\n" \
    "\tfloat hist = max( raw, mix( prev.r, nb, 0.5 ) * decay );\n" \
    "\treturn vec4( hist, raw, lc, 1.0 );\n" \
    "}\n"
