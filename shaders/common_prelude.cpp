/*
 * Assembles the GLSL library that the effect's shader calls, from a core of uniforms, texture
 * accessors, noise and masking, a tail of colour and output helpers, and separately written kits.
 * Positions come in two spaces: uv runs 0..1 both ways, while P stretches x by the aspect so that
 * distances are even; at 1920x1080, toP turns (0.5, 0.5) into (0.889, 0.5). The core reads
 * resolution, inputTexture, Scope, Mask_Source and Luma_Key without declaring them, so their
 * declarations must come ahead of this text. FX_LEAN must be defined ahead as well, since it
 * decides which texture inertiaD samples.
 */
#include "shaders/common_prelude.h"

#include "shaders/brand_kit.h"
#include "shaders/studio_3d.h"

namespace shaders {

// Accessors sit next to the uniforms they read and clamp their coordinate into the image,
// so a lookup never reaches past the edge. All take uv-space positions.
const char* const kCommonCoreFS = R"(
// ---------------------------------------------------------------- QorFX common
uniform vec2 maxUV;
uniform sampler2D maskField;
uniform vec2 fieldTexel;
uniform float beatClock;
uniform sampler2D motionField;
vec4 motionAt(vec2 p) { return texture(motionField, clamp(p, vec2(0.0), vec2(1.0))); }
uniform sampler2D physField;
vec2 bodyVel(vec2 p) { return texture(physField, clamp(p, vec2(0.0), vec2(1.0))).rg; }
#ifdef FX_LEAN
// The main-pass variants read the displacement from its two-channel copy: the same values.
uniform sampler2D inertiaDisp;
vec2 inertiaD(vec2 p) { return texture(inertiaDisp, clamp(p, vec2(0.0), vec2(1.0))).rg; }
#else
vec2 inertiaD(vec2 p) { return texture(physField, clamp(p, vec2(0.0), vec2(1.0))).ba; }
#endif
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
vec4 echoAt(int i, vec2 p) {
    vec2 q = clamp(p, vec2(0.0), vec2(1.0));
    if (i == 0) return texture(echoTex0, q);
    if (i == 1) return texture(echoTex1, q);
    if (i == 2) return texture(echoTex2, q);
    return texture(echoTex3, q);
}
vec4 stateAt(vec2 p) { return texture(stateTex, clamp(p, vec2(0.0), vec2(1.0))); }
vec4 stateCell(vec2 p) {
    ivec2 s = textureSize(stateTex, 0);
    return texelFetch(stateTex, clamp(ivec2(p * vec2(s)), ivec2(0), s - 1), 0);
}
uniform sampler2D preTex;
uniform vec2 preTexel;
vec4 preAt(vec2 p) { return texture(preTex, clamp(p, vec2(0.0), vec2(1.0))); }
vec4 preCell(vec2 p) {
    ivec2 s = textureSize(preTex, 0);
    return texelFetch(preTex, clamp(ivec2(p * vec2(s)), ivec2(0), s - 1), 0);
}

#define PI 3.14159265359
#define TAU 6.28318530718
float ASPECT() { return resolution.x / max(resolution.y, 1.0); }
float PX() { return 1.0 / max(resolution.y, 1.0); }
vec2 toP(vec2 uv) { return vec2(uv.x * ASPECT(), uv.y); }
vec2 toUV(vec2 P) { return vec2(P.x / ASPECT(), P.y); }
mat2 rot2(float a) { float c = cos(a), s = sin(a); return mat2(c, s, -s, c); }

// Sine-free hashes: fract, additions and multiplications only, stable across GPUs.
float hash11(float p) {
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}
float hash21(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
vec2 hash22(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract(vec2((p3.x + p3.y) * p3.z, (p3.x + p3.z) * p3.y));
}
vec3 hash32(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yxz + 33.33);
    return fract(vec3((p3.x + p3.y) * p3.z, (p3.x + p3.z) * p3.y, (p3.y + p3.z) * p3.x));
}
float vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float h00 = hash21(i);
    float h10 = hash21(i + vec2(1.0, 0.0));
    float h01 = hash21(i + vec2(0.0, 1.0));
    float h11 = hash21(i + vec2(1.0, 1.0));
    return mix(mix(h00, h10, u.x), mix(h01, h11, u.x), u.y);
}
vec3 _m289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _m289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _perm(vec4 x) { return _m289((x * 34.0 + 1.0) * x); }
vec4 _tis(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }
// 3D simplex noise in the mod-289 formulation, about -1..1.
float snoise(vec3 v) {
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
    const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);
    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g, l.zxy);
    vec3 i2 = max(g, l.zxy);
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;
    i = _m289(i);
    vec4 p = _perm(_perm(_perm(i.z + vec4(0.0, i1.z, i2.z, 1.0))
                         + i.y + vec4(0.0, i1.y, i2.y, 1.0))
                   + i.x + vec4(0.0, i1.x, i2.x, 1.0));
    float n_ = 0.142857142857;
    vec3 ns = n_ * D.wyz - D.xzx;
    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 x_ = floor(j * ns.z);
    vec4 y_ = floor(j - 7.0 * x_);
    vec4 x = x_ * ns.x + ns.yyyy;
    vec4 y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs(x) - abs(y);
    vec4 b0 = vec4(x.xy, y.xy);
    vec4 b1 = vec4(x.zw, y.zw);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
    vec3 p0 = vec3(a0.xy, h.x);
    vec3 p1 = vec3(a0.zw, h.y);
    vec3 p2 = vec3(a1.xy, h.z);
    vec3 p3 = vec3(a1.zw, h.w);
    vec4 norm = _tis(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
    p0 *= norm.x;
    p1 *= norm.y;
    p2 *= norm.z;
    p3 *= norm.w;
    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    return 42.0 * dot(m * m, vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3)));
}
// Dividing by the amplitude sum (0.5 + 0.25 + ... five terms = 0.96875) keeps 0..1.
float fbm2(vec2 p) {
    float s = 0.0;
    float a = 0.5;
    for (int o = 0; o < 5; ++o) {
        s += a * vnoise(p);
        p = rot2(0.5) * p * 2.03 + 11.7;
        a *= 0.5;
    }
    return s / 0.96875;
}
float fbm3(vec3 p) {
    float s = 0.0;
    float a = 0.5;
    for (int o = 0; o < 4; ++o) {
        s += a * snoise(p);
        p = p * 2.02 + vec3(5.1, 1.7, 9.3);
        a *= 0.5;
    }
    return 0.5 + 0.5 * s / 0.9375;
}

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec4 srcPM(vec2 p) { return texture(inputTexture, clamp(p, vec2(0.0), vec2(1.0)) * maxUV); }
vec3 srcRGB(vec2 p) {
    vec4 c = srcPM(p);
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}
// Scope 0 ("Full Frame") makes the whole picture the subject; otherwise Mask_Source picks
// alpha (0), a luma key (1) or the whole picture (2), numbered as the mask field's modes.
float maskAt(vec2 p) {
    vec4 c = srcPM(p);
    if (Scope < 0.5) return 1.0;
    int m = int(Mask_Source + 0.5);
    if (m == 1) {
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        return smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(s)) * step(1e-4, c.a);
    }
    if (m == 2) return 1.0;
    return c.a;
}
vec4 field(vec2 p) { return texture(maskField, clamp(p, vec2(0.0), vec2(1.0))); }
)";

const char* const kCommonTailFS = R"(
// Points into the subject: central differences over 1.5 field texels, in uv units.
vec2 fieldGrad(vec2 p, int ch) {
    vec2 e = fieldTexel * 1.5;
    return vec2(field(p + vec2(e.x, 0.0))[ch] - field(p - vec2(e.x, 0.0))[ch],
                field(p + vec2(0.0, e.y))[ch] - field(p - vec2(0.0, e.y))[ch]) / (2.0 * e);
}
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d) {
    t = clamp(t, 0.0, 1.0) * 3.0;
    if (t < 1.0) return mix(a, b, t);
    if (t < 2.0) return mix(b, c, t - 1.0);
    return mix(c, d, t - 2.0);
}
vec3 hex(int h) {
    return vec3(float((h >> 16) & 255), float((h >> 8) & 255), float(h & 255)) / 255.0;
}
vec4 outPM(vec3 c, float a) {
    a = clamp(a, 0.0, 1.0);
    return vec4(clamp(c, 0.0, 1.0) * a, a);
}
// Last guard on an output: NaN or infinity becomes transparent black, and no channel may
// exceed its alpha, which keeps hosts from drawing bright fringes.
vec4 safePM(vec4 c) {
    if (any(isnan(c)) || any(isinf(c))) return vec4(0.0);
    c = clamp(c, 0.0, 1.0);
    return vec4(min(c.rgb, vec3(c.a)), c.a);
}
vec4 over(vec4 top, vec4 under) { return top + under * (1.0 - top.a); }
// ---------------------------------------------------------------- end common
vec2 bodyVelP(vec2 p) {
    vec2 v = bodyVel(p) * 1.6;
    return vec2(v.x * ASPECT(), v.y);
}
vec2 inertiaP(vec2 p) {
    vec2 d = inertiaD(p);
    return vec2(d.x * ASPECT(), d.y) * Inertia;
}
)";

// The overlay is premultiplied but col is straight, so the sum is formed premultiplied and divided
// by the new alpha. With blue at alpha 0.5 under a red overlay (0.5, 0, 0, 0.5), na is 0.75 and
// col becomes (0.667, 0, 0.333). Over alpha 0 the division leaves hud.rgb / hud.a, the overlay's
// straight colour. At na of 1e-4 or less col stays as it was, which avoids dividing by zero. alpha
// is assigned last because the colour formula still needs its old value.
const char* const kHudOverFS = R"(
// Lays a premultiplied overlay on a straight colour with alpha; over empty areas the
// overlay's own colour is kept so its soft edges stay right.
void hudOver(inout vec3 col, inout float alpha, vec4 hud) {
    float na = hud.a + alpha * (1.0 - hud.a);
    if (na > 1e-4) col = (hud.rgb + col * alpha * (1.0 - hud.a)) / na;
    alpha = na;
}
)";

// Hands out a reference to one shared string that lasts until the program ends, so callers may
// keep it without copying. The text is the same for every caller; variants come from preprocessor
// symbols set before it.
const std::string& CommonPrelude() {
    // The order matters because GLSL functions must be declared before they are called: fieldGrad
    // in the tail needs field from the core, and brandScreen in the brand kit needs toP and ASPECT
    // from the core and over from the tail. The first piece is wrapped in std::string because two
    // plain character pointers cannot be added. As a local static the text is joined on the first
    // call, and C++ does that once even if several threads arrive together.
    static const std::string text = std::string(kCommonCoreFS) + kVolume3DFS + kCommonTailFS +
                                    kStudio3DFS + kHudOverFS + kBrandKitFS;
    return text;
}

}  // namespace shaders
