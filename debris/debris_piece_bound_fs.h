// The layered debris render's bounds pass: for every piece (one fragment per piece and
// row of a 96 × 6 float target) one polygon around the pixels where its final coverage m
// can exceed 0.001; the piece draw then shades the piece there only. The polygon is an
// octagon, or for a star-shaped region a fan of 16 triangles about the piece's centre.
//
// Row 0 holds the centre and the first axis (in P space), row 1 the second axis, the
// octagon's cut c (the octagon is {|x| <= 1, |y| <= 1, |x| + |y| <= c} in the axes) and what
// to draw: 0 nothing, 1 the octagon, 2 the whole frame, 3 the fan; rows 2 … 5 the fan's 16
// corner radii (corner k at the angle 2 pi k / 16, in the axes).
//
// The bound follows the render shader's formulas for the piece. Coverage is the shape's
// own coverage (its region: a hard edge for the fragment, polygon, leaf, drop, spark's
// length, grain and pixel; a level of a sum of Gaussians for the cloud, the light and the
// spark's width), mixed at the end of life with a soft blob, then scaled by factors of the
// piece alone (depth of field, fading in, motion blur, the end of life). Because
//   m <= G * (shape + 0.35 * endB * blob),  G = the piece's own factors,
// the piece is drawn where G * shape can exceed half the cut or G * 0.35 * endB * blob can
// (outside a hard edge the shape is 0 and the blob alone may take the whole cut). The cuts
// carry a further 10 % and the polygon half a percent and a quarter of a pixel, so that
// this pass's arithmetic never leaves out a pixel the render formula would draw (where a
// soft edge is sampled, a pixel left out has coverage at the cut already).
//
// The region is built in the frame in which the shape is defined (the piece's turned frame,
// its direction of travel, or the picture's axes), then carried through the motion-blur
// stretch, the flutter offset or the quantisation grid into the picture. Where the reach
// of the render formula (a disc around the piece) is smaller, its octagon is drawn instead.
// A piece that is dead, of no size or whose factors make every pixel fall below the cut
// draws nothing; one whose state is not finite covers the frame.
//
// The material constants (mLife, mStretch, …, mShape) are written in front of this text, and
// the projection's lines in place of PIECE_PROJECTION.
#pragma once

namespace debris {

inline constexpr const char* kPieceBoundFS = R"(
in vec2 uv;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform vec2 layerSize;  // pixels of the output
// 1: the loops run to counts multiplied by it, so that the compiler keeps them as loops
// (unrolled, the sector loops make a program that takes seconds to build).
uniform int loopCount;

out vec4 bound;

const float DCAM = 2.0;
const float CUT = 0.001;        // the render formula's coverage cut
const float SAFE = 0.9;         // share of the cut the bound works to
const float GROW = 1.005;       // relative widening of the region
const float ROOT2 = 1.41421356;
const int SECTORS = 16;         // a fan's triangles
const float SECTOR = 6.28318531 / 16.0;
const int SAMPLES = 8;          // edge samples per sector of a hard edge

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

// The fragment's edge at the angle th of lf (m > 0 inside it only).
float fragmentEdge(float th, float ph)
{
    return 0.72 + 0.14 * sin(th * 3.0 + ph) + 0.08 * sin(th * 5.0 + ph * 1.7);
}

// The cut polygon's edge at the angle th of lf: 0.82 rp with the render formula's rp.
float polygonEdge(float th, float ph, float nn)
{
    return 0.82 * cos(3.14159 / nn) / cos(mod(th + ph, 6.28318 / nn) - 3.14159 / nn);
}

// Largest edge of the polygon between the angles a and b: at either end or, where a corner
// lies between them, the corner's 0.82.
float polygonSectorMax(float a, float b, float ph, float nn)
{
    float w = 6.28318 / nn;
    bool corner = floor((b + ph) / w) != floor((a + ph) / w);
    return corner ? 0.82 * 1.001 : max(polygonEdge(a, ph, nn), polygonEdge(b, ph, nn)) * 1.001;
}

// The cloud's coverage with the end-of-life blob along the unit direction d of l at r:
// 0.32 / grow^2 times its three lobes, plus 0.35 endB times the blob of |lf|.
float cloudAlong(vec2 d, float r, vec2 o1, vec2 o2, float grow, float endB, float fore)
{
    vec2 p = d * r;
    float lobes = exp(-dot(p, p) * 2.2) + 0.7 * exp(-dot(p - o1, p - o1) * 3.0)
                + 0.6 * exp(-dot(p - o2, p - o2) * 3.5);
    vec2 lf = vec2(p.x / fore, p.y);
    return 0.32 * lobes / (grow * grow) + 0.2975 * endB * exp(-dot(lf, lf) * 1.6);
}

// The spark's coverage (its twinkle at most 1) with the end-of-life blob at (a, y) of its
// travel's frame, q units: the blob's l is q turned into the piece's frame (axes ul, vl).
float sparkAt(float a, float y, float len, vec2 u, vec2 v, vec2 ul, vec2 vl, float endB, float fore)
{
    float along = clamp(a / len, -1.0, 0.3);
    float streak = exp(-y * y * 6.0) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, a / len));
    vec2 l = vec2(a * dot(u, ul) + y * dot(v, ul), a * dot(u, vl) + y * dot(v, vl));
    vec2 lf = vec2(l.x / fore, l.y);
    return streak + 0.2975 * endB * exp(-dot(lf, lf) * 1.6);
}

// The outermost r <= rmax along d from (a0, 0), in units scaled by (ru, rv), at which the
// spark reaches level, found among 16 steps and refined between the last step above and
// the next.
float sparkEdge(float a0, vec2 d, vec2 scale, float rmax, float level, float len, vec2 u, vec2 v, vec2 ul, vec2 vl,
                float endB, float fore)
{
    float lo = -1.0;
    for (int k = 16 * loopCount; k >= 0 && lo < 0.0; --k) {
        vec2 p = d * (rmax * float(k) / 16.0) * scale;
        if (sparkAt(a0 + p.x, p.y, len, u, v, ul, vl, endB, fore) >= level) lo = rmax * float(k) / 16.0;
    }
    if (lo < 0.0) return 0.0;
    float hi = min(lo + rmax / 16.0, rmax);
    if (hi <= lo) return rmax;
    for (int k = 0; k < 8 * loopCount; ++k) {
        float mid = 0.5 * (lo + hi);
        vec2 p = d * mid * scale;
        if (sparkAt(a0 + p.x, p.y, len, u, v, ul, vl, endB, fore) >= level) lo = mid;
        else hi = mid;
    }
    return hi;
}

// The outermost r <= rmax along d at which the cloud reaches level. Beyond the last lobe's
// nearest approach to the ray every term falls with r, so one crossing remains there.
float cloudEdge(vec2 d, float rmax, float level, vec2 o1, vec2 o2, float grow, float endB, float fore)
{
    float lo = max(0.0, max(dot(d, o1), dot(d, o2)));
    if (lo >= rmax || cloudAlong(d, lo, o1, o2, grow, endB, fore) < level) return min(lo, rmax);
    float hi = rmax;
    for (int k = 0; k < 14 * loopCount; ++k) {
        float mid = 0.5 * (lo + hi);
        if (cloudAlong(d, mid, o1, o2, grow, endB, fore) >= level) lo = mid;
        else hi = mid;
    }
    return hi;
}

void main()
{
    int i = int(gl_FragCoord.x);

    vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    vec2 pos = s0.xy;
    float z = s3.x;
    float life = s1.x;

    // The render formula's projection and reach (debris_render_text_parts.h).
    vec2 ctr = vec2(aspect * 0.5, 0.5);
    PIECE_PROJECTION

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

    // Widened by half a percent and a quarter of a pixel (in the piece's units).
    float pixel = max(aspect / layerSize.x, 1.0 / layerSize.y);
    Ru = Ru * GROW + 0.25 * pixel / sz;
    Rv = Rv * GROW + 0.25 * pixel / sz;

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

    float ownArea = abs(A.x * B.y - A.y * B.x) * (4.0 - 2.0 * (2.0 - cut) * (2.0 - cut));

    // The fragment, the polygon, the cloud and the spark are star-shaped about a point of
    // theirs: a fan of triangles follows their edge sector by sector, in lf (the fragment
    // and the polygon), in l (the cloud) or about the middle of the spark's full
    // brightness in its bounding box scaled to a square (a streak may be ten times as long
    // as it is wide). A corner between two sectors lies out at the larger of their edges
    // over cos(half a sector), so each triangle holds its sector's part.
    float radii[SECTORS];
    bool fan = mShape == 0 || mShape == 1 || mShape == 4 || mShape == 6;
    float sparkLen = 1.0 + mStretch * spd * 14.0 + blurLen;
    float fanOrigin = mShape == 6 ? -0.1 * sparkLen : 0.0;  // along u, in the fan's units
    vec2 col0 = vec2(0.0);
    vec2 col1 = vec2(0.0);
    float fanArea = 0.0;
    if (fan) {
        float lfScale = mShape == 4 || mShape == 6 ? 1.0 : fore;
        float nn = 3.0 + floor(fract(ph * 0.37) * 3.0);
        float rot = age * (0.6 + 0.4 * fract(ph));
        vec2 o1 = vec2(cos(ph + rot), sin(ph + rot)) * 0.45;
        vec2 o2 = vec2(cos(ph * 1.7 - rot), sin(ph * 1.7 - rot)) * 0.4;
        // A soft edge is followed to the cut itself: a pixel just outside it has coverage at
        // the cut, which changes no output by as much as 1/255.
        float softCut = CUT / G;
        float sectorMax[SECTORS];
        for (int k = 0; k < SECTORS * loopCount; ++k) {
            float a = float(k) * SECTOR;
            float edge = 0.0;
            if (mShape == 0) {
                for (int j = 0; j <= SAMPLES * loopCount; ++j)
                    edge = max(edge, fragmentEdge(a + SECTOR * float(j) / float(SAMPLES), ph));
                edge += 0.82 * 0.5 * SECTOR / float(SAMPLES);  // the edge's slope is at most 0.82
                edge = max(edge, rb);
            } else if (mShape == 1) {
                edge = max(polygonSectorMax(a, a + SECTOR, ph, nn), rb);
            } else if (mShape == 6) {
                // A soft edge, in the box scaled to a square.
                float x0 = (fanOrigin - mid) / Ru;
                float rmax = length(vec2(max(abs(-1.0 - x0), abs(1.0 - x0)), 1.0));
                for (int j = 0; j <= 2 * loopCount; ++j) {
                    float th = a + SECTOR * 0.5 * float(j);
                    edge = max(edge, sparkEdge(fanOrigin, vec2(cos(th), sin(th)), vec2(Ru, Rv), rmax, softCut,
                                               sparkLen, u, v, ul, vl, endB, fore));
                }
            } else {
                // A soft edge: a pixel the rays miss has coverage near the cut.
                float rmax = max(Ru, Rv);
                for (int j = 0; j <= 2 * loopCount; ++j) {
                    float th = a + SECTOR * 0.5 * float(j);
                    edge = max(edge, cloudEdge(vec2(cos(th), sin(th)), rmax, softCut, o1, o2, grow, endB, fore));
                }
            }
            sectorMax[k] = edge;
        }
        // The spark's fan is in its box scaled to a square (Ru and Rv already widened).
        vec2 units = mShape == 6 ? vec2(Ru, Rv) : vec2(lfScale, 1.0);
        for (int k = 0; k < SECTORS * loopCount; ++k) {
            float edge = max(sectorMax[k == 0 ? SECTORS - 1 : k - 1], sectorMax[k]);
            radii[k] = edge / cos(SECTOR * 0.5) * GROW + 0.25 * pixel / (sz * min(units.x, units.y));
        }
        col0 = sz * units.x * (mShape == 6 ? u : ul);
        col1 = sz * units.y * (mShape == 6 ? v : vl);
        if (mQuant <= 0.5 && spd > 1e-4 && mShape != 6) {
            vec2 e = vP / spd;
            col0 += e * dot(col0, e) * blurLen;
            col1 += e * dot(col1, e) * blurLen;
        }
        for (int k = 0; k < SECTORS * loopCount; ++k) fanArea += radii[k] * radii[k == SECTORS - 1 ? 0 : k + 1];
        fanArea *= 0.5 * sin(SECTOR) * abs(col0.x * col1.y - col0.y * col1.x);
        fan = finite(fanArea) && fanArea < ownArea;
    }
    if (fan) {
        centre = base + sz * fanOrigin * u;
        A = col0;
        B = col1;
        ownArea = fanArea;
    }

    // The reach's octagon when it is the smaller.
    float reach = ext * 1.001 + 0.25 * pixel;
    if (reach * reach * 3.3137 < ownArea || !finite(ownArea)) {
        centre = cp;
        A = vec2(reach, 0.0);
        B = vec2(0.0, reach);
        cut = ROOT2;
        fan = false;
    }

    // Nothing for a piece the render formula skips or that every pixel cuts; the whole
    // frame for one it would visit at every pixel; an octagon or a fan otherwise.
    float mode = skipped || (numbers && G <= 0.0) ? 0.0 : (!numbers ? 2.0 : (fan ? 3.0 : 1.0));
    int row = int(gl_FragCoord.y);
    if (row == 0) {
        bound = vec4(centre, A);
    } else if (row == 1) {
        bound = vec4(B, cut, mode);
    } else {
        int k = (row - 2) * 4;
        bound = fan ? vec4(radii[k], radii[k + 1], radii[k + 2], radii[k + 3]) : vec4(0.0);
    }
}
)";

}  // namespace debris
