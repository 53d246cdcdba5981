/*
 * Puts together the shader texts of the layered render. The fragment texts for pieces, shadow and
 * composite are cut from the one faithful render text, so their formulas stay the same as that
 * pass's; the corners text and the two vertex texts are written out here, and the bounds text is
 * built from its own source. Cut finds fixed marks in the faithful text and splits it into parts,
 * and OnePieceText wraps the loop body for a single piece. A mark that no longer matches gives an
 * empty string, which LayeredRenderPass takes as a failed build. The texts depend on each other
 * through texel layouts, output locations and variable names.
 */
#include "debris/debris_layered_texts.h"

#include "debris/debris_piece_bound_fs.h"
#include "debris/debris_render_fs.h"
#include "debris/debris_render_text_parts.h"
#include "debris/material_glsl.h"

namespace debris {
namespace {

// Lines of the faithful render text the programs are cut at.
const char kVersion[] = "#version 410 core\n";
// Left out of the declarations, because the programs cut from the text declare outputs of their
// own.
const char kInterface[] = "out vec4 fragColor;\n";
// Serves both as a mark to cut at and as the opening of main in the texts put together below.
const char kMainOpen[] = "void main()\n{\n";
const char kLoop[] = "    for (int i = 0; i < PIECES; ++i) {\n";
// Reaches into the following statement so that it matches the end of the piece loop and not the
// end of some other block.
const char kLoopEnd[] = "    }\n\n    vec4 gB";
const char kShadowFirst[] = "        // Contact shadow on the floor strip";
// Takes in the closing brace of the shadow block, so the parts on both sides keep their braces
// balanced.
const char kShadowLast[] = "* step(0.001, life1) * 0.5);\n        }\n";
// Searched from the end of the text, since this closes main and the same characters can end any
// block before it.
const char kMainClose[] = "}\n";
// Not a place to cut: PieceFragmentText inserts an early exit after this line.
const char kAliveCheck[] = "        if (life <= 0.0 || !(sz0 > 0.0)) continue;  // dead, or nothing to draw\n";

// The faithful text in its parts: declarations (without version and interface), the
// per-pixel set-up, the loop body before, in and after the contact shadow, the composite.
struct FaithfulParts {
    std::string declarations;
    std::string setup;
    std::string beforeShadow;
    std::string shadow;
    std::string afterShadow;
    std::string composite;
    // False, with the parts empty, when a mark is missing or out of order.
    bool ok = false;
};

// The marks must match the faithful text character for character, so an edit there, even to
// spacing or a comment, can make this fail and has to be repeated in the marks above.
FaithfulParts Cut() {
    const std::string t = kDebrisRenderFS;
    FaithfulParts p;
    const std::size_t version = t.find(kVersion);
    const std::size_t interface = t.find(kInterface);
    const std::size_t mainOpen = t.find(kMainOpen);
    const std::size_t loop = t.find(kLoop);
    const std::size_t shadowFirst = t.find(kShadowFirst);
    const std::size_t shadowLast = t.find(kShadowLast);
    const std::size_t loopEnd = t.find(kLoopEnd);
    const std::size_t mainClose = t.rfind(kMainClose);
    const std::size_t npos = std::string::npos;
    // The version line has to open the text, and the other marks must follow in this order. The
    // lengths below are unsigned differences that would wrap to huge values if two marks were
    // swapped.
    if (version != 0 || interface == npos || mainOpen == npos || loop == npos || shadowFirst == npos ||
        shadowLast == npos || loopEnd == npos || mainClose == npos || !(interface < mainOpen) ||
        !(mainOpen < loop) || !(loop < shadowFirst) || !(shadowFirst < shadowLast) || !(shadowLast < loopEnd) ||
        !(loopEnd < mainClose))
        return p;
    // The sizeof of a literal counts its closing zero, hence the 1 taken off here and below.
    const std::size_t afterVersion = sizeof(kVersion) - 1;
    const std::size_t afterInterface = interface + sizeof(kInterface) - 1;
    const std::size_t setupStart = mainOpen + sizeof(kMainOpen) - 1;
    const std::size_t bodyStart = loop + sizeof(kLoop) - 1;
    const std::size_t shadowEnd = shadowLast + sizeof(kShadowLast) - 1;
    // Skips only the loop's closing brace and the blank line; the rest of the mark is the
    // composite's first statement and must stay.
    const std::size_t compositeStart = loopEnd + sizeof("    }\n\n") - 1;
    p.declarations = t.substr(afterVersion, interface - afterVersion) + t.substr(afterInterface, mainOpen - afterInterface);
    p.setup = t.substr(setupStart, loop - setupStart);
    p.beforeShadow = t.substr(bodyStart, shadowFirst - bodyStart);
    p.shadow = t.substr(shadowFirst, shadowEnd - shadowFirst);
    p.afterShadow = t.substr(shadowEnd, loopEnd - shadowEnd);
    p.composite = t.substr(compositeStart, mainClose - compositeStart);
    p.ok = true;
    return p;
}

// The shaders of one piece at one pixel: the pixel is the fragment's own (the set-up's uv,
// with viewOrigin and viewSize placing the output in the target), and the loop body runs
// once inside a loop that a `continue` leaves.
std::string OnePieceText(const std::string& declarations, const std::string& outputs, const std::string& setup,
                         const std::string& body, const std::string& write) {
    // The output index i takes the place of the loop counter. Inside do … while (false) a
    // `continue` jumps to the false condition and so ends the body, but the write after it still
    // runs, with the values the variables had by then. Whatever the write reads must therefore be
    // declared in the set-up, outside the braces.
    return std::string(kVersion) + "flat in int piece;\n" + outputs + declarations + kMainOpen + setup +
           "    int i = piece;\n    do {\n" + body + "    } while (false);\n" + write + kMainClose;
}

// The corners of each piece's polygon from the bounds pass, once per frame (the piece draw
// runs once per band): an octagon as six triangles fanned from its first corner, or a fan
// of 16 triangles about the centre; a piece with nothing to draw puts every corner on one
// point outside the frame. One texel per corner (x) and piece (y), in clip space.
const char kCornersFS[] = R"(#version 410 core
in vec2 uv;
uniform sampler2D boundsTex;  // 96 x 6, from the bounds pass
uniform float aspect;

out vec4 corner;

const int SECTORS = 16;
const float SECTOR = 6.28318531 / 16.0;

// Octagon {|x| <= 1, |y| <= 1, |x| + |y| <= c}, 1 <= c <= 2, corner v = 0 … 7.
vec2 octagonCorner(int v, float c)
{
    float k = c - 1.0;
    vec2 corners[8] = vec2[8](vec2(1.0, -k), vec2(1.0, k), vec2(k, 1.0), vec2(-k, 1.0),
                              vec2(-1.0, k), vec2(-1.0, -k), vec2(-k, -1.0), vec2(k, -1.0));
    return corners[v];
}

void main()
{
    int k = int(gl_FragCoord.x);
    int i = int(gl_FragCoord.y);
    int tri = k / 3;
    int c3 = k - tri * 3;
    vec4 b0 = texelFetch(boundsTex, ivec2(i, 0), 0);
    vec4 b1 = texelFetch(boundsTex, ivec2(i, 1), 0);
    vec2 clip = vec2(-2.0);
    if (b1.w > 2.5) {
        int fanCorner = c3 == 0 ? -1 : (tri + c3 - 1) % SECTORS;
        vec2 o = vec2(0.0);
        if (fanCorner >= 0) {
            vec4 r = texelFetch(boundsTex, ivec2(i, 2 + fanCorner / 4), 0);
            int c = fanCorner - (fanCorner / 4) * 4;
            float radius = c == 0 ? r.x : (c == 1 ? r.y : (c == 2 ? r.z : r.w));
            float a = float(fanCorner) * SECTOR;
            o = vec2(cos(a), sin(a)) * radius;
        }
        vec2 P = b0.xy + b0.zw * o.x + b1.xy * o.y;
        clip = vec2(P.x / aspect, P.y) * 2.0 - 1.0;
    } else if (b1.w > 0.5 && tri < 6) {
        int octagon = c3 == 0 ? 0 : tri + c3;
        vec2 o = octagonCorner(octagon, b1.w > 1.5 ? 2.0 : b1.z);
        vec2 P = b0.xy + b0.zw * o.x + b1.xy * o.y;
        clip = b1.w > 1.5 ? o * 1.01 : vec2(P.x / aspect, P.y) * 2.0 - 1.0;
    }
    corner = vec4(clip, 0.0, 1.0);
}
)";

// Each vertex of the piece draw is one corner of the corners pass.
const char kPieceVS[] = R"(#version 410 core
uniform sampler2D cornersTex;  // 48 x 96: corner, piece

flat out int piece;

const int CORNERS = 48;  // sixteen triangles

void main()
{
    piece = gl_VertexID / CORNERS;
    gl_Position = texelFetch(cornersTex, ivec2(gl_VertexID - piece * CORNERS, piece), 0);
}
)";

// The reach solves x² / (2 sz0²) = 16.7, as e^-16.7 is about 2^-24: for sz0 = 0.05 it is
// sqrt(0.005 * 16.7), about 0.29, plus two pixels. A reach that is not finite widens the quad to
// the full width. Only pieces with s0.y below 0.23 and life1 not under 0.001 cast; the others put
// their six vertices on one point outside the frame and produce no fragments.
const char kShadowVS[] = R"(#version 410 core
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform vec2 layerSize;  // pixels of the layers

flat out int piece;

const float DCAM = 2.0;

// One quad per piece that casts a contact shadow: over the strip's rows (the viewport is
// the strip), and sideways as
// far as the shadow's Gaussian stays above 2^-24 of its peak (beyond, it changes nothing a
// picture of 8 or 16 bits per channel can show).
void main()
{
    int i = gl_VertexID / 6;
    int k = gl_VertexID - i * 6;
    piece = i;
    vec2 corners[6] = vec2[6](vec2(0.0), vec2(1.0, 0.0), vec2(1.0), vec2(0.0), vec2(1.0), vec2(0.0, 1.0));
    vec2 c = corners[k];

    vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    float life1 = texelFetch(s1Tex, ivec2(i, 0), 0).x;
    vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    vec2 ctr = vec2(aspect * 0.5, 0.5);
    float persp = DCAM / max(DCAM + s3.x, 0.35);
    vec2 cp = ctr + (vec2(s0.x * aspect, s0.y) - ctr) * persp;
    float sz0 = s2.x * persp;
    float hgt = s0.y - 0.03;

    float pixel = aspect / layerSize.x;
    float reachX = sqrt(max(sz0 * sz0 * 2.0, 1e-6) * 16.7) + 2.0 * pixel;
    float x0 = cp.x - reachX;
    float x1 = cp.x + reachX;
    if (isnan(x0) || isinf(x0) || isnan(x1) || isinf(x1)) {
        x0 = 0.0;
        x1 = aspect;
    }
    bool casts = hgt < 0.2 && !(life1 < 0.001);
    vec2 clip = vec2(mix(x0, x1, c.x) / aspect * 2.0 - 1.0, c.y * 2.0 - 1.0);
    gl_Position = casts ? vec4(clip, 0.0, 1.0) : vec4(-2.0, -2.0, 0.0, 1.0);
}
)";

}  // namespace

// Shapes 5 and 6 use the glow layers alone, shape 4 with a positive mAdditive uses both kinds, and
// the remaining cases use the body layers alone. It has to agree with what the piece text writes
// for the row, since output to a layer that was not made is lost.
LayerSet LayersOf(const MaterialRow& row) {
    LayerSet set;
    const bool allGlow = row.mShape == 5 || row.mShape == 6;
    set.body = !allGlow;
    set.glow = allGlow || (row.mShape == 4 && row.mAdditive > 0.f);
    return set;
}

std::string BoundsFragmentText(const MaterialRow& row) {
    const std::string text = WithPieceProjection(kPieceBoundFS);
    // An empty text is passed on as it is; with the version line and constants in front it would
    // no longer read as a failure.
    return text.empty() ? text : std::string(kVersion) + MaterialConstants(row) + text;
}

// The kind is in b1.w of the bounds: above 2.5 a fan with sixteen radii, above 1.5 the whole
// frame, above 0.5 an octagon, otherwise nothing. The whole frame reuses the octagon with c = 2,
// where its corners merge in pairs into a square, scaled by 1.01 to reach just past the edges.
std::string CornersFragmentText() { return kCornersFS; }

// Vertex 100 is corner 4 of piece 2, as 100 - 2 * 48 = 4. Since 48 is a multiple of 3, no triangle
// mixes two pieces.
std::string PieceVertexText() { return kPieceVS; }

// The row's values replace the material uniforms as constants, which is why each row has a piece
// program of its own. The contact shadow is left out of the body, as the strip gets it from a
// separate draw.
std::string PieceFragmentText(const MaterialRow& row) {
    const FaithfulParts p = Cut();
    const std::string uniforms = kMaterialUniforms;
    const std::size_t at = p.declarations.find(uniforms);
    // The uniform block must appear in the declarations exactly as kMaterialUniforms spells it.
    if (!p.ok || at == std::string::npos) return std::string();
    std::string declarations = p.declarations;
    declarations.replace(at, uniforms.size(), MaterialConstants(row));
    // The locations are the layer indices of LayerTargets: 0 front, 1 back, 2 glow behind, 3 glow
    // in front.
    const std::string outputs =
        "layout(location = 0) out vec4 frontOut;\nlayout(location = 1) out vec4 backOut;\n"
        "layout(location = 2) out vec4 glowBackOut;\nlayout(location = 3) out vec4 glowFrontOut;\n";
    const std::string write =
        "    frontOut = front;\n    backOut = back;\n"
        "    glowBackOut = vec4(glowB, 0.0);\n    glowFrontOut = vec4(glowF, 0.0);\n";
    // A piece behind the body adds nothing where the picture is opaque (the composite
    // multiplies it by 1 - f.a), so there it is left before its shape is worked out. A GPU
    // skips the work for such pixels; llvmpipe pays for a branch either way.
    std::string body = p.beforeShadow + p.afterShadow;
    const std::size_t alive = body.find(kAliveCheck);
    if (alive == std::string::npos) return std::string();
    // Placed after the alive check, so z and f must be declared by then. Over an opaque picture a
    // piece at z = 0.1 is left here and one at z = -0.2 goes on; where f.a is 0.5 both go on. The
    // negated comparison counts a z that is not a number as behind.
    body.insert(alive + sizeof(kAliveCheck) - 1, "        if (!(z < -0.05) && f.a >= 1.0) continue;  // behind an opaque picture\n");
    return OnePieceText(declarations, outputs, p.setup, body, write);
}

std::string ShadowVertexText() { return kShadowVS; }

// Keeps the loop body only up to the end of the shadow block. One fragment holds one piece's
// shadow, and the GL_MAX blending of the draw takes the largest over the pieces. The material
// uniforms are not replaced, so a single program serves every row.
std::string ShadowFragmentText() {
    const FaithfulParts p = Cut();
    if (!p.ok) return std::string();
    return OnePieceText(p.declarations, "out vec4 shadowOut;\n", p.setup, p.beforeShadow + p.shadow,
                        "    shadowOut = vec4(floorShadow, 0.0, 0.0, 0.0);\n");
}

// Declares front, back, glowB, glowF and floorShadow, the names that the faithful composite part
// reads, and fills them from the layers instead of the loop.
std::string CompositeFragmentText(LayerSet layers, bool floorStrip) {
    const FaithfulParts p = Cut();
    if (!p.ok) return std::string();
    const std::string body = layers.body ? "true" : "false";
    const std::string glow = layers.glow ? "true" : "false";
    // In the band from row 128, output row 130 is read from layer row 2 but from shadow row 130
    // when there is a strip, because the strip always starts at the output's bottom row. BODY and
    // GLOW are constants, so layers that were not made are not fetched. The last strip band can
    // reach past the strip: with 88 rows, rows 88 to 127 take a shadow of 0.
    return std::string(kVersion) +
           "uniform sampler2D fxTex;         // main-pass picture, premultiplied\n"
           "uniform sampler2D frontTex;      // the layers at the output size\n"
           "uniform sampler2D backTex;\n"
           "uniform sampler2D glowBackTex;\n"
           "uniform sampler2D glowFrontTex;\n"
           "uniform sampler2D shadowTex;     // the floor shadow over the bottom rows\n"
           "uniform vec2 viewOrigin;         // the viewport: its corner and size\n"
           "uniform vec2 viewSize;\n"
           "uniform float bandStart;         // the output row of the layers' first row\n"
           "uniform float stripRows;\n"
           "out vec4 fragColor;\n"
           "const bool BODY = " + body + ";\nconst bool GLOW = " + glow + ";\n" + kMainOpen +
           "    vec2 uv = (gl_FragCoord.xy - viewOrigin) / viewSize;  // as the faithful pass has it\n"
           "    vec4 f = texture(fxTex, uv);\n"
           "    ivec2 px = ivec2(gl_FragCoord.xy - viewOrigin);\n"
           "    ivec2 lp = px - ivec2(0, int(bandStart));\n"
           "    vec4 front = BODY ? texelFetch(frontTex, lp, 0) : vec4(0.0);\n"
           "    vec4 back = BODY ? texelFetch(backTex, lp, 0) : vec4(0.0);\n"
           "    vec3 glowB = GLOW ? texelFetch(glowBackTex, lp, 0).rgb : vec3(0.0);\n"
           "    vec3 glowF = GLOW ? texelFetch(glowFrontTex, lp, 0).rgb : vec3(0.0);\n"
           "    int rows = int(stripRows);\n" +
           std::string(floorStrip ? "    float floorShadow = px.y < rows ? texelFetch(shadowTex, ivec2(px.x, min(px.y, rows - 1)), 0).r : 0.0;\n\n"
                       : "    float floorShadow = 0.0;\n\n") +
           p.composite + kMainClose;
}

}  // namespace debris
