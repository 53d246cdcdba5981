// Vertex shader of the layered debris render's piece draw: every living piece becomes one
// convex octagon (six triangles, eighteen vertices) around the pixels where its final
// coverage m can exceed 0.001; the fragment shader then shades the piece there only.
//
// The bound follows the render shader's formulas for the piece. Coverage is the shape's
// own coverage (its region: a hard edge for the fragment, polygon, leaf, drop, spark's
// length, grain and pixel; a level of a sum of Gaussians for the cloud, the light and the
// spark's width), mixed at the end of life with a soft blob, then scaled by factors of the
// piece alone (depth of field, fading in, motion blur, the end of life). Because
//   m <= G * (shape + 0.35 * endB * blob),  G = the piece's own factors,
// the piece is drawn where G * shape can exceed half the cut or G * 0.35 * endB * blob can
// (outside a hard edge the shape is 0 and the blob alone may take the whole cut). The cuts
// carry a further 10 % and the octagon 2 % and two pixels, so that the vertex shader's
// arithmetic never leaves out a pixel the render formula would draw.
//
// The region is built in the frame in which the shape is defined (the piece's turned frame,
// its direction of travel, or the picture's axes), then carried through the motion-blur
// stretch, the flutter offset or the quantisation grid into the picture. Where the reach
// of the render formula (a disc around the piece) is smaller, its octagon is drawn instead.
// A piece that is dead, of no size or whose factors make every pixel fall below the cut
// draws nothing; one whose state is not finite covers the frame, as the render formula
// would visit it at every pixel.
//
// The material constants (mLife, mStretch, …, mShape) are written in front of this text.
#pragma once

namespace debris {

inline constexpr const char* kPieceBoundVS = R"(
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform vec2 layerSize;  // pixels of the layers

flat out int piece;

const float DCAM = 2.0;
const int CORNERS = 18;         // six triangles fanned from the octagon's first corner
const float CUT = 0.001;        // the render formula's coverage cut
const float SAFE = 0.9;         // share of the cut the bound works to
const float GROW = 1.02;        // relative widening of the region
const float ROOT2 = 1.41421356;

// Octagon {|x| <= 1, |y| <= 1, |x| + |y| <= c}, 1 <= c <= 2, corner v = 0 … 7.
vec2 octagonCorner(int v, float c)
{
    float k = c - 1.0;
    vec2 corners[8] = vec2[8](vec2(1.0, -k), vec2(1.0, k), vec2(k, 1.0), vec2(-k, 1.0),
                              vec2(-1.0, k), vec2(-1.0, -k), vec2(-k, -1.0), vec2(k, -1.0));
    return corners[v];
}

// Half-width along the unit direction d of an ellipse with semi-axes a (along u) and b
// (along v).
float ellipseExtent(vec2 d, vec2 u, vec2 v, float a, float b)
{
    float du = dot(d, u);
    float dv = dot(d, v);
    return sqrt(a * a * du * du + b * b * dv * dv);
}

// Radius beyond which w * exp(-k * max(r - off, 0)^2) stays at or below level.
float lobeRadius(float w, float k, float off, float level)
{
    return w > level ? off + sqrt(log(w / level) / k) : 0.0;
}

bool finite(float v)
{
    return !isnan(v) && !isinf(v);
}

void main()
{
    int i = gl_VertexID / CORNERS;
    int k = gl_VertexID - i * CORNERS;
    int tri = k / 3;
    int c3 = k - tri * 3;
    int corner = c3 == 0 ? 0 : tri + c3;
    piece = i;

    vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    vec2 pos = s0.xy;
    float z = s3.x;
    float life = s1.x;

    // The render formula's projection and reach.
    vec2 ctr = vec2(aspect * 0.5, 0.5);
    float persp = DCAM / max(DCAM + z, 0.35);
    vec2 cp = ctr + (vec2(pos.x * aspect, pos.y) - ctr) * persp;
    vec2 vP = vec2(s0.z * aspect, s0.w) * persp;
    float spd = length(vP);
    float sz0 = s2.x * persp;
    float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

    // The piece's own size, turn and factors.
    float age = (1.0 - life) * mLife;
    float ph = s2.y;
    float endB = 1.0 - smoothstep(0.0, 0.5, life);
    float grow = 1.0 + mExpand * (1.0 - life);
    float sz = max(sz0 * grow * (1.0 + 0.35 * endB), 1e-6);
    vec2 fl = vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * persp;
    float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);
    float ang = s1.z + (mFlutW > 0.0 ? 0.7 * sin(mFlutW * age + ph * 1.3) : 0.0);
    float tilt = s3.z + (mFlutW > 0.0 ? 0.9 * sin(mFlutW * 0.7 * age + ph) : 0.0);
    float fore = max(abs(cos(tilt)), mShape == 2 ? 0.38 : 0.2);
    vec2 ul = vec2(cos(ang), sin(ang));  // the turned frame: l = (dot(dp, ul), dot(dp, vl)) / sz
    vec2 vl = vec2(-ul.y, ul.x);
    float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
    float G = (1.0 - dof * 0.35) * smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3) * (1.0 - 0.85 * endB);

    // The render formula skips a dead piece and one of no size (or of a size that is not a
    // number) before anything else that could draw.
    bool skipped = life <= 0.0 || !(sz0 > 0.0);
    bool numbers = finite(ext) && finite(sz) && finite(G) && finite(cp.x) && finite(cp.y) && finite(fl.x)
                && finite(ul.x) && finite(ul.y) && finite(fore) && finite(vP.x) && finite(vP.y);

    // Levels of the cut for a soft shape (half of it) and for the blob outside a hard edge.
    float softLevel = CUT * SAFE * 0.5 / G;
    bool soft = mShape == 4 || mShape == 5 || mShape == 6;
    float blobLevel = (soft ? CUT * SAFE * 0.5 : CUT * SAFE) / G;
    // The blob, 0.35 * endB * 0.85 * exp(-1.6 |lf|^2), in lf units.
    float rb = lobeRadius(0.2975 * endB, 1.6, 0.0, blobLevel);

    // The shape's region in its frame (axes u, v; centre at off along u; half-extents hu,
    // hv; c the octagon's cut: sqrt(2) for an ellipse, 2 for a box), in units of sz.
    vec2 u = ul;
    vec2 v = vl;
    float off = 0.0;
    float hu = 0.0;
    float hv = 0.0;
    float cShape = 2.0;
    bool ellipse = false;
    if (mShape == 0 || mShape == 1 || mShape == 7) {
        // Fragment: |lf| < 0.94; polygon: |lf| < 0.82; grain: |l| < 1.
        float r = mShape == 0 ? 0.94 : (mShape == 1 ? 0.82 : 1.0);
        hu = mShape == 7 ? r : r * fore;
        hv = r;
        ellipse = true;
    } else if (mShape == 2) {
        hu = 0.42 * fore;  // leaf: |lf.x| < 0.42, |lf.y| <= 1
        hv = 1.0;
    } else if (mShape == 3) {
        // Drop: |q| < 1 with q along the travel divided by its stretch.
        u = spd > 1e-4 ? vP / spd : vec2(0.0, -1.0);
        v = vec2(-u.y, u.x);
        hu = 1.0 + mStretch * spd * 8.0 + blurLen;
        hv = 1.0;
        ellipse = true;
    } else if (mShape == 4) {
        // Cloud: three lobes, the second and third 0.45 and 0.4 from the centre.
        float level = softLevel * grow * grow / (3.0 * 0.32);
        float r = max(lobeRadius(1.0, 2.2, 0.0, level),
                      max(lobeRadius(0.7, 3.0, 0.45, level), lobeRadius(0.6, 3.5, 0.4, level)));
        hu = r;
        hv = r;
        ellipse = true;
    } else if (mShape == 5) {
        // Light: core and rays stay under 2 exp(-1.5 |l|^2), the halo is 0.18 / (1 + 10 |l|^2).
        float r2 = max(log(max(3.0 / softLevel, 1.0)) / 1.5, (0.54 / softLevel - 1.0) / 10.0);
        hu = sqrt(max(r2, 0.0));
        hv = hu;
        ellipse = true;
    } else if (mShape == 6) {
        // Spark: -len < q.x < 0.3 len along the travel, exp(-6 q.y^2) across.
        u = spd > 1e-4 ? vP / spd : vec2(0.0, 1.0);
        v = vec2(-u.y, u.x);
        float len = 1.0 + mStretch * spd * 14.0 + blurLen;
        off = -0.35 * len;
        hu = 0.65 * len;
        hv = sqrt(max(log(max(1.0 / softLevel, 1.0)), 0.0) / 6.0);
    } else {
        // Pixel: max(|dp.x|, |dp.y|) <= 0.7 sz in the picture's axes.
        u = vec2(1.0, 0.0);
        v = vec2(0.0, 1.0);
        hu = 0.7;
        hv = 0.7;
    }
    if (ellipse) cShape = ROOT2;

    // The blob, an ellipse of semi-axes rb * fore and rb in the turned frame, as a box in
    // the shape's frame; joined with the shape's region.
    float bu = ellipseExtent(u, ul, vl, rb * fore, rb);
    float bv = ellipseExtent(v, ul, vl, rb * fore, rb);
    float lo = min(off - hu, -bu);
    float hi = max(off + hu, bu);
    float Ru = 0.5 * (hi - lo);
    float Rv = max(hv, bv);
    float mid = 0.5 * (hi + lo);
    float cut = cShape;
    if (rb > 0.0) {
        bool sameFrame = mShape != 3 && mShape != 6 && mShape != 8;
        float cBlob = sameFrame ? length(vec2(rb * fore / max(Ru, 1e-6), rb / max(Rv, 1e-6)))
                                : bu / max(Ru, 1e-6) + bv / max(Rv, 1e-6);
        float cOwn = ellipse ? length(vec2(hu / max(Ru, 1e-6), hv / max(Rv, 1e-6)))
                             : hu / max(Ru, 1e-6) + hv / max(Rv, 1e-6);
        cut = off == 0.0 ? max(cBlob, cOwn) : 2.0;
    }
    cut = clamp(cut, 1.0, 2.0);

    // Widened by 2 % and two pixels (in the piece's units).
    float pixel = max(aspect / layerSize.x, 1.0 / layerSize.y);
    Ru = Ru * GROW + 2.0 * pixel / sz;
    Rv = Rv * GROW + 2.0 * pixel / sz;

    // Into the picture: dp = sz * ((mid + x Ru) u + y Rv v); the motion blur divided the
    // component along the travel by 1 + blurLen (not for drops and sparks), so the picture
    // has it multiplied back; flutter moves the piece, quantisation puts it in its cell.
    vec2 A = sz * Ru * u;
    vec2 B = sz * Rv * v;
    vec2 M = sz * mid * u;
    vec2 base = cp + fl;
    if (mQuant > 0.5) {
        float q = max(sz, 0.004);
        base = (floor(cp / q) + 0.5) * q;
    } else if (spd > 1e-4 && mShape != 3 && mShape != 6) {
        vec2 e = vP / spd;
        A += e * dot(A, e) * blurLen;
        B += e * dot(B, e) * blurLen;
        M += e * dot(M, e) * blurLen;
    }
    vec2 centre = base + M;

    // The reach's octagon when it is the smaller.
    float reach = ext * 1.001 + 2.0 * pixel;
    float ownArea = abs(A.x * B.y - A.y * B.x) * (4.0 - 2.0 * (2.0 - cut) * (2.0 - cut));
    if (reach * reach * 3.3137 < ownArea || !finite(ownArea)) {
        centre = cp;
        A = vec2(reach, 0.0);
        B = vec2(0.0, reach);
        cut = ROOT2;
    }

    vec2 o = octagonCorner(corner, cut);
    vec2 Pv = centre + A * o.x + B * o.y;
    vec2 clip = vec2(Pv.x / aspect, Pv.y) * 2.0 - 1.0;
    if (skipped || (numbers && G <= 0.0)) {
        clip = vec2(-2.0);  // every corner on one point outside the frame: nothing is drawn
    } else if (!numbers) {
        // The render formula would visit it at every pixel: the whole frame.
        clip = octagonCorner(corner, 2.0) * 1.01;
    }
    gl_Position = vec4(clip, 0.0, 1.0);
}
)";

}  // namespace debris
