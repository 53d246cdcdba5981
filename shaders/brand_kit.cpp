#include "shaders/brand_kit.h"

namespace shaders {

// brandRow[i]: x = width of text line i in its own height units (0 for no line),
// y = the line's row in brandTex (0..1), z = the row's height in brandTex (0..1).
// brandLogoInfo: x = 1 when a logo is loaded, y = logo aspect (width / height),
// z = placement (2..6 screen-anchored), w = mip levels. brandLogoPos: xy = anchor margin
// in P space, z = logo height in P space.
const char* const kBrandKitFS = R"(
// ---------------------------------------------------------------- brand kit
uniform sampler2D brandTex;
uniform vec4 brandRow[16];
uniform int brandLines;
uniform sampler2D brandLogo;
uniform vec4 brandLogoInfo;
uniform vec4 brandLogoPos;
float brandW(int row) {
    if (row < 0 || row >= min(brandLines, 16)) return 0.0;
    return brandRow[row].x;
}
float brandInk(int row, vec2 t) {
    if (row < 0 || row >= min(brandLines, 16) || any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0))))
        return 0.0;
    vec4 r = brandRow[row];
    float u = t.x * clamp(r.x, 0.0, 1.0);
    return texture(brandTex, vec2(u, r.y + t.y * r.z)).r;
}
// Coverage of text line row with its lower-left corner at org and height h (P space).
float brandText(vec2 P, vec2 org, float h, int row) {
    float w = brandW(row) * h;
    if (h <= 0.0 || w <= 0.0) return 0.0;
    return brandInk(row, (P - org) / vec2(w, h));
}
bool brandHasLogo() { return brandLogoInfo.x > 0.5; }
bool brandWithText() { return brandLines > 0; }
float brandLogoAsp() { return brandHasLogo() ? max(brandLogoInfo.y, 1e-3) : 1.0; }
vec4 brandLogoPML(vec2 t, float lod) {
    if (!brandHasLogo() || any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0))))
        return vec4(0.0);
    return textureLod(brandLogo, t, lod);
}
// Mip level that matches a logo drawn h high (P space) on this target.
float brandLogoLod(float h) {
    float texH = float(textureSize(brandLogo, 0).y);
    return max(log2(max(texH / max(h * resolution.y, 1.0), 1.0)), 0.0);
}
vec4 brandLogoPM(vec2 t) { return brandLogoPML(t, 0.0); }
vec4 brandLogoAt(vec2 P, vec2 org, float h) {
    if (h <= 0.0) return vec4(0.0);
    vec2 t = (P - org) / vec2(h * brandLogoAsp(), h);
    return brandLogoPML(t, brandLogoLod(h));
}
float brandLogoGap(float h) { return brandHasLogo() ? h * 0.25 : 0.0; }
vec4 brandLogoBeside(vec2 P, vec2 org, float h) {
    return brandLogoAt(P, org - vec2(h * brandLogoAsp() + brandLogoGap(h), 0.0), h);
}
vec4 brandLogoAfter(vec2 P, vec2 org, float h, int row) {
    return brandLogoAt(P, org + vec2(brandW(row) * h + brandLogoGap(h), 0.0), h);
}
float brandL(vec2 P, vec2 org, float h, int row) { return brandText(P, org, h, row); }
float brandR(vec2 P, vec2 org, float h, int row) {
    return brandText(P, org - vec2(brandW(row) * h, 0.0), h, row);
}
float brandC(vec2 P, vec2 org, float h, int row) {
    return brandText(P, org - vec2(brandW(row) * h * 0.5, 0.0), h, row);
}
float brandLB(vec2 P, float margin, float h, int row) {
    return brandText(P, vec2(margin, margin), h, row);
}
float brandRB(vec2 P, float margin, float h, int row) {
    return brandText(P, vec2(ASPECT() - margin - brandW(row) * h, margin), h, row);
}
// Screen-anchored logo over the finished effect: placements 2 top left, 3 top right,
// 4 bottom left, 5 bottom right, 6 centre. Without a logo the input comes back unchanged.
vec4 brandScreen(vec4 c, vec2 uv) {
    int place = int(brandLogoInfo.z + 0.5);
    if (!brandHasLogo() || place < 2 || place > 6) return c;
    vec2 P = toP(uv);
    float h = brandLogoPos.z;
    vec2 size = vec2(h * brandLogoAsp(), h);
    vec2 m = brandLogoPos.xy;
    vec2 org = place == 2 ? vec2(m.x, 1.0 - m.y - h)
             : place == 3 ? vec2(ASPECT() - m.x - size.x, 1.0 - m.y - h)
             : place == 4 ? m
             : place == 5 ? vec2(ASPECT() - m.x - size.x, m.y)
             : (vec2(ASPECT(), 1.0) - size) * 0.5;
    return over(brandLogoAt(P, org, h), c);
}
)";

}  // namespace shaders
