// Fragment shader of the debris render pass (debris_render_pass.h): the main-pass picture
// with every living piece shaped, lit and composited over or under it.
//
// For each output pixel the 96 pieces are visited in index order. A piece in front of the
// subject (z < −0.05) goes into the front layer, every other piece into the back layer;
// emissive light goes into a glow layer of its side. The back layer and the floor shadow
// lie under the picture, so they show only where the picture is not opaque; the front
// layer lies over it. Pieces are stacked with the colour their formulas give, which may
// exceed their coverage where they are brightest; only the composite output is clamped to
// valid premultiplied colour.
#pragma once

namespace debris {

// Computes one output pixel by taking the pieces through a fixed chain: projection from their
// state texels, a reach test, the shape branch picked by mShape, lighting, fading and blending
// into a layer. The shape branch hands on a coverage m and a colour pc, which the later steps
// scale, so a new shape has to set both. The accumulators front, back, glowF, glowB and
// floorShadow carry over from piece to piece and are combined once after the loop. uv divides by
// viewSize and the room samples divide by aspect, so neither may arrive as zero.
inline constexpr const char* kDebrisRenderFS = R"(#version 410 core
uniform sampler2D fxTex;     // main-pass picture, premultiplied
uniform sampler2D atlasTex;  // 12 x 8 tiles of 32 x 32 texels, one per piece
uniform sampler2D s0Tex;     // pos.xy, vel.xy
uniform sampler2D s1Tex;     // life, grav, ang, spin
uniform sampler2D s2Tex;     // size, sd, spawned, lifeS
uniform sampler2D s3Tex;     // z, vz, tilt, tspd
uniform float aspect;        // width / height of the debris frame
uniform float ptime;         // debris clock (s)
uniform float lastDt;        // frame interval (s)
uniform float mLife;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;

uniform vec2 viewOrigin;     // the viewport the pass draws into: its corner
uniform vec2 viewSize;       // and its size, pixels
out vec4 fragColor;

const int PIECES = 96;
const float DCAM = 2.0;                          // camera distance, frame heights
const vec3 Lk = vec3(-0.4472, 0.6202, 0.6202);   // key light, upper left and in front
const vec2 TILES = vec2(12.0, 8.0);              // atlas grid

float h21(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

// Straight colour of a premultiplied sample, d where it is (nearly) empty.
vec3 unpm(vec4 v, vec3 d)
{
    return v.a > 1e-3 ? v.rgb / v.a : d;
}

// Straight colour of an atlas sample, d where it is empty. An atlas texel of 8 bits with an
// alpha of a few 255ths keeps its colour in a few levels only, so dividing by that alpha
// turns a sub-texel move of the piece into a jump of tens of levels (coloured specks on a
// piece's nearly transparent parts). Below an alpha of 1/16 the sample is made up to 1/16
// with d instead: the colour fades to d as the alpha goes to 0, and at 1/16 or more it is
// the sample's own colour.
vec3 tileColour(vec4 v, vec3 d)
{
    return (v.rgb + d * max(1.0 / 16.0 - v.a, 0.0)) / max(v.a, 1.0 / 16.0);
}

// atan defined everywhere, so every GL implementation agrees at the origin.
float satan(float y, float x)
{
    return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x);
}

vec4 tileAt(vec2 tile, vec2 p)
{
    return texture(atlasTex, (tile + p) / TILES);
}

void main()
{
    // The pixel's centre in the viewport, from the fragment's own position: every debris
    // pass works it out alike, whatever it draws (a screen quad, a piece's polygon, a band).
    vec2 uv = (gl_FragCoord.xy - viewOrigin) / viewSize;
    vec4 f = texture(fxTex, uv);
    vec2 P = vec2(uv.x * aspect, uv.y);
    vec2 ctr = vec2(aspect * 0.5, 0.5);
    vec4 front = vec4(0.0);
    vec4 back = vec4(0.0);
    float floorShadow = 0.0;
    vec3 glowF = vec3(0.0);
    vec3 glowB = vec3(0.0);
    bool shiny = mShape == 1 || mShape == 3 || mShape == 8;

    // Room light and the floor's colour depend on the pixel only.
    vec4 envS = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0))
              + texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05));
    vec3 env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);
    vec3 floorCol = unpm(texture(fxTex, vec2(uv.x, 0.04)), env);

    for (int i = 0; i < PIECES; ++i) {
        float fi = float(i);
        vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
        vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
        vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
        vec2 pos = s0.xy;
        float z = s3.x;

        // Projection: nearer pieces are bigger and further from the frame centre.
        float persp = DCAM / max(DCAM + z, 0.35);
        vec2 cp = ctr + (vec2(pos.x * aspect, pos.y) - ctr) * persp;
        vec2 vP = vec2(s0.z * aspect, s0.w) * persp;
        float spd = length(vP);
        float sz0 = s2.x * persp;

        float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;
        vec2 dp0 = P - cp;

        // Contact shadow on the floor strip, whether or not the piece reaches this pixel.
        float hgt = pos.y - 0.03;
        if (hgt < 0.2 && uv.y < 0.08) {
            vec2 sp = vec2(P.x - cp.x, (P.y - 0.03) * 5.0);
            float life1 = texelFetch(s1Tex, ivec2(i, 0), 0).x;
            floorShadow = max(floorShadow, exp(-dot(sp, sp) / max(sz0 * sz0 * 2.0, 1e-6))
                                           * exp(-max(hgt, 0.0) * 12.0) * step(0.001, life1) * 0.5);
        }

        if (dot(dp0, dp0) > ext * ext) continue;
        vec4 s1 = texelFetch(s1Tex, ivec2(i, 0), 0);
        float life = s1.x;
        if (life <= 0.0 || !(sz0 > 0.0)) continue;  // dead, or nothing to draw

        float age = (1.0 - life) * mLife;
        float ph = s2.y;
        float endB = 1.0 - smoothstep(0.0, 0.5, life);   // the last half of life melts
        float sz = sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB);
        float szDiv = max(sz, 1e-6);                     // the piece's own coordinates stay finite

        vec2 fl = vec2(mFlutA / max(mFlutW, 1e-3) * sin(mFlutW * age + ph), 0.0) * persp;
        vec2 dp = dp0 - fl;

        // One frame of shutter: stretch along the travel (drops and sparks stretch themselves).
        float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);
        if (spd > 1e-4 && mShape != 3 && mShape != 6) {
            vec2 e = vP / spd;
            dp -= e * dot(dp, e) * (1.0 - 1.0 / (1.0 + blurLen));
        }

        // Quantised pieces sit at the centre of a grid cell of their own size.
        if (mQuant > 0.5) {
            float q = max(sz, 0.004);
            dp = P - (floor(cp / q) + 0.5) * q;
        }

        float ang = s1.z + (mFlutW > 0.0 ? 0.7 * sin(mFlutW * age + ph * 1.3) : 0.0);
        float tilt = s3.z + (mFlutW > 0.0 ? 0.9 * sin(mFlutW * 0.7 * age + ph) : 0.0);
        float ct = cos(tilt);
        float fore = max(abs(ct), mShape == 2 ? 0.38 : 0.2);  // edge-on pieces are foreshortened

        float ca = cos(ang);
        float sa = sin(ang);
        vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / szDiv;
        vec2 lf = vec2(l.x / fore, l.y);

        vec3 n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), ct));
        float dif = abs(dot(n, Lk));
        float backside = ct < 0.0 ? 0.62 : 1.0;

        vec2 tile = vec2(float(i % 12), float(i / 12));
        vec2 tuv = clamp(lf * 0.5 + 0.5, 0.02, 0.98);
        float m = 0.0;
        float emissive = 0.0;
        float thick = 0.0;
        vec4 pc = vec4(0.0);

        if (mShape == 0) {
            // Irregular fragment.
            float th = satan(lf.y, lf.x);
            float rr = 0.72 + 0.14 * sin(th * 3.0 + ph) + 0.08 * sin(th * 5.0 + ph * 1.7);
            float r = length(lf);
            m = 1.0 - smoothstep(rr - 0.06, rr, r);
            thick = smoothstep(rr - 0.12 - (1.0 - fore) * 0.25, rr - 0.04, r) * 0.35;
            pc = tileAt(tile, tuv);
        } else if (mShape == 1) {
            // Cut polygon of 3 to 5 sides; the cut edge catches light.
            float nn = 3.0 + floor(fract(ph * 0.37) * 3.0);
            float th = satan(lf.y, lf.x) + ph;
            float rp = cos(3.14159 / nn) / cos(mod(th, 6.28318 / nn) - 3.14159 / nn);
            float r = length(lf);
            m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
            thick = smoothstep(0.82 * rp - 0.1 - (1.0 - fore) * 0.35, 0.82 * rp - 0.02, r);
            pc = tileAt(tile, tuv);
            pc.rgb += 0.3 * thick * pc.a;
        } else if (mShape == 2) {
            // Leaf with a midrib.
            float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
            m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * step(abs(lf.y), 1.0);
            thick = smoothstep(w - 0.1, w - 0.02, abs(lf.x)) * 0.25;
            pc = tileAt(tile, tuv);
            pc.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
            pc.rgb += vec3(0.12, 0.14, 0.05) * exp(-lf.x * lf.x * 90.0) * pc.a;
        } else if (mShape == 3) {
            // Drop: a little sphere with a clear body and a rim that reflects the room.
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, -1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / szDiv;
            q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
            m = 1.0 - smoothstep(0.85, 1.0, length(q));
            vec3 body = tileColour(tileAt(tile, vec2(0.5)), vec3(0.6));
            vec3 nd = vec3(q * 0.9, sqrt(max(1.0 - dot(q, q) * 0.81, 0.0)));
            float fr = pow(1.0 - nd.z, 3.0);
            vec3 col = mix(body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr);
            col += 1.6 * pow(max(dot(reflect(-Lk, nd), vec3(0.0, 0.0, 1.0)), 0.0), 50.0);
            pc = vec4(col, 0.85 + 0.15 * fr);
            n = nd;
            dif = 1.0;
            backside = 1.0;
        } else if (mShape == 4) {
            // Small cloud of three soft lobes rolling around each other.
            float rot = age * (0.6 + 0.4 * fract(ph));
            vec2 o1 = vec2(cos(ph + rot), sin(ph + rot)) * 0.45;
            vec2 o2 = vec2(cos(ph * 1.7 - rot), sin(ph * 1.7 - rot)) * 0.4;
            float d0 = length(l);
            float d1 = length(l - o1);
            float d2 = length(l - o2);
            m = (exp(-d0 * d0 * 2.2) + 0.7 * exp(-d1 * d1 * 3.0) + 0.6 * exp(-d2 * d2 * 3.5)) * 0.32;
            pc = vec4(tileColour(tileAt(tile, clamp(l * 0.15 + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
            emissive = mAdditive;
        } else if (mShape == 5) {
            // Point of light with a cross of rays.
            float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + ph * 5.0);
            float d = length(l);
            m = (exp(-d * d * 14.0) + (exp(-abs(l.x) * 22.0) * exp(-l.y * l.y * 1.5)
                                      + exp(-abs(l.y) * 22.0) * exp(-l.x * l.x * 1.5)) * 0.5)
              * mix(1.0, tw, mTwinkle);
            pc = vec4(mix(tileColour(tileAt(tile, vec2(0.5)), vec3(1.0)), vec3(1.0), 0.35) * 1.6, 1.0);
            emissive = 1.0;
        } else if (mShape == 6) {
            // Spark streak: white-hot, then deep red as it cools.
            vec2 e = spd > 1e-4 ? vP / spd : vec2(0.0, 1.0);
            vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / szDiv;
            float len = 1.0 + mStretch * spd * 14.0 + blurLen;
            float along = clamp(q.x / len, -1.0, 0.3);
            m = exp(-q.y * q.y * 6.0) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len));
            m *= mix(1.0, 0.7 + 0.3 * sin(ptime * 30.0 + ph * 7.0), mTwinkle);
            float cool = smoothstep(0.0, 1.0, age / max(mLife, 1e-3));
            vec3 hot = mix(tileColour(tileAt(tile, vec2(0.5)), vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4) * 1.8;
            pc = vec4(mix(hot, vec3(1.0, 0.35, 0.08), cool * 0.6), 1.0);
            emissive = 1.0;
        } else if (mShape == 7) {
            // Grain.
            m = 1.0 - smoothstep(0.7, 1.0, length(l));
            pc = vec4(tileColour(tileAt(tile, vec2(0.5)), vec3(0.7)) * (0.8 + 0.4 * h21(vec2(fi, 3.0))), 1.0);
        } else {
            // Pixel, blinking off in about 18 % of the 1/15-second slots.
            if (h21(vec2(fi, floor(ptime * 15.0))) < 0.18) continue;
            vec2 lq = dp / szDiv;
            float box = max(abs(lq.x), abs(lq.y));
            m = box <= 0.7 ? 1.0 : 0.0;
            thick = box >= 0.55 ? 0.4 : 0.0;
            pc = tileAt(tile, clamp(lq * 0.5 + 0.5, 0.02, 0.98));
        }

        // Light the surface: key light, room light and the light bounced off the floor.
        if (emissive < 0.5 && mShape != 3) {
            vec3 alb = tileColour(pc, vec3(0.5));  // pc: the tile's sample, shaded
            float nearFloor = exp(-max(pos.y - 0.03, 0.0) * 10.0);
            vec3 floorBounce = floorCol * 0.25 * nearFloor;
            vec3 col = alb * (0.34 + 0.8 * dif) * backside + env * alb * 0.45 + floorBounce * alb;
            col = mix(col, col * 0.55, thick);
            if (shiny) col += 0.8 * pow(max(dot(reflect(-Lk, n), vec3(0.0, 0.0, 1.0)), 0.0), 40.0);
            pc = vec4(min(col, vec3(1.0)) * pc.a, pc.a);
        }

        pc.rgb *= 0.72 + 0.56 * fract(ph * 3.17);  // variety between pieces

        if (mShape == 4) {
            float grow = 1.0 + mExpand * (1.0 - life);
            m /= grow * grow;  // the cloud keeps its mass as it spreads
        } else if (mShape == 5) {
            m += 0.18 / (1.0 + dot(l, l) * 10.0);  // inverse-square halo
        }

        float blob = exp(-dot(lf, lf) * 1.6) * 0.85;
        m = mix(m, min(m, blob) + blob * 0.35, endB) * (1.0 - 0.85 * endB);

        float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
        m *= 1.0 - dof * 0.35;
        if (z > 0.0) pc.rgb *= 1.0 - clamp(z * 0.18, 0.0, 0.45);  // far pieces are dimmer
        m *= smoothstep(0.0, 0.3, life) / (1.0 + blurLen * 0.3);

        if (m <= 0.001) continue;
        bool isFront = z < -0.05;  // flying at the camera: in front of the body

        if (emissive > 0.0) {
            if (isFront) glowF += pc.rgb * m * emissive;
            else glowB += pc.rgb * m * emissive;
            pc *= 1.0 - emissive;
        }

        // Bright pieces may carry more colour than coverage (the variety factor, the
        // drop's rim and highlight); the last step below makes the output valid.
        pc *= m;

        if (isFront) front = pc + front * (1.0 - pc.a);
        else back = pc + back * (1.0 - pc.a);
    }

    vec4 gB = vec4(glowB, clamp(max(glowB.r, max(glowB.g, glowB.b)), 0.0, 1.0));
    vec4 gF = vec4(glowF, clamp(max(glowF.r, max(glowF.g, glowF.b)), 0.0, 1.0));

    vec4 behind = back + gB * (1.0 - back.a);
    behind = behind + vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);

    // Debris behind the body and the floor shadow show only where the picture is not opaque.
    vec4 res = f + behind * (1.0 - f.a);

    vec4 infront = front + gF * (1.0 - front.a);
    vec4 o = infront + res * (1.0 - infront.a);
    o.a = clamp(o.a, 0.0, 1.0);
    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(o.a)), o.a);
}
)";

}  // namespace debris
