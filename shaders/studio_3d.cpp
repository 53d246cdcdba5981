#include "shaders/studio_3d.h"

namespace shaders {

// fxBodySlopes gives the slopes both relief models share: gB of a height made of 65 %
// wide and 35 % soft blur, gL of the luma (inside the mask only) and gM of the crisp
// mask, each from field samples two texels apart.
const char* const kVolume3DFS = R"(
void fxBodySlopesAround(vec2 uv, vec4 F, out vec2 gB, out vec2 gL, out vec2 gM) {
    vec2 e = fieldTexel * 2.0;
    vec4 Fx1 = field(uv + vec2(e.x, 0.0));
    vec4 Fx0 = field(uv - vec2(e.x, 0.0));
    vec4 Fy1 = field(uv + vec2(0.0, e.y));
    vec4 Fy0 = field(uv - vec2(0.0, e.y));
    gB = vec2(Fx1.b * 0.65 + Fx1.g * 0.35 - Fx0.b * 0.65 - Fx0.g * 0.35,
              Fy1.b * 0.65 + Fy1.g * 0.35 - Fy0.b * 0.65 - Fy0.g * 0.35);
    gL = vec2(Fx1.a - Fx0.a, Fy1.a - Fy0.a) * step(0.2, F.r);
    gM = vec2(Fx1.r - Fx0.r, Fy1.r - Fy0.r);
}
void fxBodySlopes(vec2 uv, out vec4 F, out vec2 gB, out vec2 gL, out vec2 gM) {
    F = field(uv);
    fxBodySlopesAround(uv, F, gB, gL, gM);
}
// Diffuse and highlight are measured against a flat surface's, so a flat field (normal
// facing the viewer) keeps its colour exactly. Outside the body the relief's weight is 0
// and the colour comes back as it is: the lean form (see below) reads the slopes only
// where the weight is not 0.
vec3 vol3D(vec3 col, vec2 uv, float amt) {
    if (amt <= 0.001) return col;
    vec4 F;
    vec2 gB, gL, gM;
#ifdef FX_LEAN
    F = field(uv);
    if (amt * smoothstep(0.02, 0.25, F.r + F.g * 0.5) == 0.0) return col;
    fxBodySlopesAround(uv, F, gB, gL, gM);
#else
    fxBodySlopes(uv, F, gB, gL, gM);
#endif
    vec3 N = normalize(vec3(-(gB * 7.0 + gM * 1.2 + gL * 1.8), 1.0));
    vec3 Ld = normalize(vec3(-0.45, 0.55, 0.7));
    vec3 H = normalize(Ld + vec3(0.0, 0.0, 1.0));
    float flatD = 0.3 + 1.0 * Ld.z;
    float flatS = pow(H.z, 40.0);
    float dif = (0.3 + 1.0 * clamp(dot(N, Ld), 0.0, 1.0)) / flatD;
    float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
    float spc = max(pow(clamp(dot(N, H), 0.0, 1.0), 40.0) - flatS, 0.0);
    float ao = (1.0 - F.b >= 0.02) ? smoothstep(0.0, 0.6, F.b) * 0.45 + 0.55 : 1.0;
    vec3 lit = col * dif * ao + (col * 0.6 + 0.4) * rim * 0.7 + spc * 0.55;
    return mix(col, lit, amt * smoothstep(0.02, 0.25, F.r + F.g * 0.5));
}
vec4 vol3DPM(vec4 pm, vec2 uv, float amt) {
    vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3(0.0);
    return vec4(vol3D(c, uv, amt) * pm.a, pm.a);
}
)";

// The tube follows the contour where the wide blur equals cb; its half width hw is in
// wide-blur units and a drifting noise makes it lumpy. The noise moves the tube's weight w
// by less than 0.6 × lumpy (fbm2 stays below 1), so where the weight without it is below
// -0.6 × lumpy no tube can show (rimTubeMayShow, with a margin of 0.01).
//
// make3DPM has a lean form, compiled into the main-pass variants (FX_LEAN), that
// draws the same bytes without the work whose result goes unused: the lighting (five reads)
// only where the picture has coverage; the rim tube with its noise and reads, and the
// tint's five reads, only where a tube may show (the tint's only where the picture is
// thin); the shadow's two reads only where the lit picture is not opaque, as over an
// opaque picture the shadow adds nothing.
const char* const kStudio3DFS = R"(
bool rimTubeMayShow(float b, float width, float inset, float lumpy) {
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + inset * 0.2;
    return width > 0.001 && 1.0 - abs(b - cb) / hw + 0.6 * lumpy + 0.01 > 0.0;
}
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy) {
    if (width <= 0.001) return vec4(0.0);
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + inset * 0.2;
    vec2 pp = uv * vec2(resolution.x / resolution.y, 1.0);
    float nz = (fbm2(pp * 7.0 + vec2(0.0, time * 0.1)) - 0.5) * lumpy * 1.2;
    float w = 1.0 - abs(field(uv).b - cb) / hw + nz;
    if (w <= 0.0) return vec4(0.0);
    vec2 e = fieldTexel * 1.5;
    float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
    float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);
    float prof = sqrt(clamp(w, 0.0, 1.0));
    vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + vec2(nz, nz) * 0.6, 1.0));
    vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
    float df = max(dot(N, Ld), 0.0);
    float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
    float fr = pow(1.0 - N.z, 2.0);
    vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
    float al = smoothstep(0.0, 0.15, w);
    return vec4(col * al, al);
}
// The tube's colour where the effect's own picture is thin: the source a little way into
// the subject.
vec3 studioOutsideTint(vec2 uv) {
    vec2 g = fieldGrad(uv, 2);
    vec2 inw = length(g) > 1e-3 ? normalize(g) * 0.015 : vec2(0.0);
    vec4 s4 = srcPM(uv + inw);
    return s4.a > 1e-3 ? s4.rgb / s4.a : vec3(0.6);
}
// The lit picture (premultiplied) of the straight colour c with coverage fx.a; F is the
// field at uv. Key light swings with the body's motion; warm key, cool fill, a back rim
// tinted 65 % towards the effect's own hue; filmic tone map, then an 18 % push away from
// grey.
vec4 studioLit(vec4 fx, vec3 c, vec2 uv, vec4 F, float relief) {
    vec2 gB, gL, gM;
    fxBodySlopesAround(uv, F, gB, gL, gM);
    vec3 N = normalize(vec3(-(gB * 7.5 + gL * 2.2) * relief, 1.0));
    float cm = max(c.r, max(c.g, c.b));
    vec3 hueC = cm > 1e-3 ? c / cm : vec3(1.0);
    vec2 bv = bodyVel(uv) * 1.6;
    vec3 Lk = normalize(vec3(-0.45 - bv.x * 0.5, 0.62 - bv.y * 0.5, 0.62));
    vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
    vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));
    float dk = max(dot(N, Lk), 0.0);
    float df = max(dot(N, Lf), 0.0);
    float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
    float fres = pow(1.0 - max(N.z, 0.0), 2.5);
    vec3 Hk = normalize(Lk + vec3(0.0, 0.0, 1.0));
    float coat = pow(max(dot(N, Hk), 0.0), 110.0);
    float broad = pow(max(dot(N, Hk), 0.0), 14.0);
    float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F.b));
    vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk * 1.0 + vec3(0.75, 0.85, 1.0) * df * 0.28 + 0.4) * ao
             + vec3(1.0, 0.97, 0.92) * (coat * 0.95 + broad * 0.18)
             + mix(vec3(0.65, 0.8, 1.0), hueC, 0.65) * fres * wrapR * 0.9;
    lit = 1.0 - exp(-lit * 1.7);
    lit = mix(vec3(dot(lit, vec3(0.299, 0.587, 0.114))), lit, 1.18);
    return vec4(mix(c, lit, clamp(relief * 1.1, 0.0, 1.0)) * fx.a, fx.a);
}
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow) {
    vec4 F = field(uv);
    vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3(0.0);
#ifdef FX_LEAN
    // Where the picture has no coverage its lit form is transparent black.
    vec4 r = fx.a == 0.0 ? vec4(0.0) : studioLit(fx, c, uv, F, relief);
    vec4 rim = vec4(0.0);
    if (rimTubeMayShow(F.b, edge, 0.35, 0.55)) {
        vec3 tint = c;
        if (!(fx.a > 0.25)) tint = studioOutsideTint(uv);
        rim = rimTube3(uv, edge, tint * 0.3, tint * 1.15 + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
    }
    vec4 res = over(rim, r);
    if (res.a == 1.0) return res;
#else
    vec4 r = studioLit(fx, c, uv, F, relief);
    vec3 tint = fx.a > 0.25 ? c : studioOutsideTint(uv);
    vec4 rim = rimTube3(uv, edge, tint * 0.3, tint * 1.15 + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
    vec4 res = over(rim, r);
#endif
    float sh = smoothstep(0.05, 0.55, field(uv - vec2(0.02, -0.032)).b) * 0.55
             + smoothstep(0.3, 0.6, field(uv - vec2(0.004, -0.006)).b) * 0.35;
    return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}
)";

}  // namespace shaders
