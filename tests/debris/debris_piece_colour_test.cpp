// One piece's colour, as both render passes draw it, against a CPU evaluation of the
// piece's shape, lighting, glow and layering formulas, for every shape: a still, young
// piece from a uniform tile, in front of a uniform picture. Bright pieces carry more colour
// than coverage where the variety factor, the key light or a drop's rim push them over;
// only the composite output is clamped, so nothing is darkened before it is stacked.
#include "tests/debris/render_fixture.h"
#include "tests/support/glsl_twins.h"
#include "tests/support/keyed_subject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;
using fieldtest::Rgba;
using rendertest::kAspect;
using rendertest::kH;
using rendertest::kW;
using rendertest::H21;
using testsupport::Fract;
using testsupport::Mod;
using testsupport::Smoothstep;
using testsupport::StoredAsByte;

using Vec3 = std::array<float, 3>;

constexpr Vec3 kKeyLight{-0.4472f, 0.6202f, 0.6202f};  // upper left and in front, unnormalised
constexpr int kPiece = 6;  // its grain hash is large (0.94) and its pixel is lit in the frame's slot
constexpr float kPtime = 1.3f;                           // the debris clock of the frame
constexpr float kX = 0.45f, kY = 0.55f, kSize = 0.18f;  // where the piece is, and how big

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Satan(float y, float x) { return std::fabs(x) + std::fabs(y) < 1e-20f ? 0.f : std::atan2(y, x); }
// z of reflect(−Lk, n): −Lk.z + 2 · dot(n, Lk) · n.z.
float ReflectedZ(const Vec3& n) { return -kKeyLight[2] + 2.f * Dot(n, kKeyLight) * n[2]; }

struct PieceCase {
    const char* name;
    int row;        // material row; its shape decides the formulas
    Rgba tile;      // the piece's tile, premultiplied
    Rgba picture;   // premultiplied
    float sd, ang, tilt, z;
};

// The output the passes must give at pixel (px, py) for the case's one piece.
Rgba Expected(const PieceCase& c, int px, int py) {
    const debris::MaterialRow& row = debris::kMaterialTable[c.row];
    const int shape = row.mShape;
    const Rgba f{StoredAsByte(c.picture[0]), StoredAsByte(c.picture[1]), StoredAsByte(c.picture[2]), StoredAsByte(c.picture[3])};
    // The tile's straight colour (its albedo) and coverage.
    const float tileA = StoredAsByte(c.tile[3]);
    const Vec3 a{StoredAsByte(c.tile[0]) / tileA, StoredAsByte(c.tile[1]) / tileA, StoredAsByte(c.tile[2]) / tileA};
    const float u = (px + 0.5f) / kW, v = (py + 0.5f) / kH;
    const float P[2] = {u * kAspect, v};
    // Room light and floor colour of a uniform picture: its straight colour.
    Vec3 env{}, floorCol{};
    for (size_t k = 0; k < 3; ++k) env[k] = f[k] / f[3] * std::min(f[3] + 0.15f, 1.f);
    for (size_t k = 0; k < 3; ++k) floorCol[k] = f[k] / f[3];

    // Projection, reach and the piece's own coordinates; a young, still piece (age 0).
    const float persp = 2.f / std::max(2.f + c.z, 0.35f);
    const float cp[2] = {kAspect * 0.5f + (kX * kAspect - kAspect * 0.5f) * persp, 0.5f + (kY - 0.5f) * persp};
    const float sz = kSize * persp;
    const float ext = sz * (1.f + row.mExpand) * 1.7f + row.mFlutA * 0.2f;
    const float dp0[2] = {P[0] - cp[0], P[1] - cp[1]};
    if (dp0[0] * dp0[0] + dp0[1] * dp0[1] > ext * ext) return f;
    const float ph = c.sd;
    const float flutter = row.mFlutA / std::max(row.mFlutW, 1e-3f) * std::sin(ph) * persp;
    float dp[2] = {dp0[0] - flutter, dp0[1]};
    if (row.mQuant > 0.5f) {
        const float q = std::max(sz, 0.004f);
        dp[0] = P[0] - (std::floor(cp[0] / q) + 0.5f) * q;
        dp[1] = P[1] - (std::floor(cp[1] / q) + 0.5f) * q;
    }
    const float ang = c.ang + (row.mFlutW > 0.f ? 0.7f * std::sin(ph * 1.3f) : 0.f);
    const float tilt = c.tilt + (row.mFlutW > 0.f ? 0.9f * std::sin(ph) : 0.f);
    const float ct = std::cos(tilt), st = std::sin(tilt), ca = std::cos(ang), sa = std::sin(ang);
    const float fore = std::max(std::fabs(ct), shape == 2 ? 0.38f : 0.2f);
    const float l[2] = {(ca * dp[0] + sa * dp[1]) / sz, (-sa * dp[0] + ca * dp[1]) / sz};
    const float lf[2] = {l[0] / fore, l[1]};
    const float ll = l[0] * l[0] + l[1] * l[1];
    Vec3 n{ca * st, sa * st, ct};
    const float nLen = std::sqrt(Dot(n, n));
    for (float& k : n) k /= nLen;
    float dif = std::fabs(Dot(n, kKeyLight));
    const float backside = ct < 0.f ? 0.62f : 1.f;

    float m = 0.f, thick = 0.f, emissive = 0.f;
    Rgba pc{a[0] * tileA, a[1] * tileA, a[2] * tileA, tileA};
    switch (shape) {
        case 0: {  // irregular fragment
            const float th = Satan(lf[1], lf[0]);
            const float rr = 0.72f + 0.14f * std::sin(th * 3.f + ph) + 0.08f * std::sin(th * 5.f + ph * 1.7f);
            const float r = std::hypot(lf[0], lf[1]);
            m = 1.f - Smoothstep(rr - 0.06f, rr, r);
            thick = Smoothstep(rr - 0.12f - (1.f - fore) * 0.25f, rr - 0.04f, r) * 0.35f;
            break;
        }
        case 1: {  // cut polygon; the cut edge catches light
            const float nn = 3.f + std::floor(Fract(ph * 0.37f) * 3.f);
            const float th = Satan(lf[1], lf[0]) + ph;
            const float rp = std::cos(3.14159f / nn) / std::cos(Mod(th, 6.28318f / nn) - 3.14159f / nn);
            const float r = std::hypot(lf[0], lf[1]);
            m = 1.f - Smoothstep(0.82f * rp - 0.03f, 0.82f * rp, r);
            thick = Smoothstep(0.82f * rp - 0.1f - (1.f - fore) * 0.35f, 0.82f * rp - 0.02f, r);
            for (size_t k = 0; k < 3; ++k) pc[k] += 0.3f * thick * pc[3];
            break;
        }
        case 2: {  // leaf with a midrib
            const float w = 0.42f * std::pow(std::max(1.f - lf[1] * lf[1], 0.f), 0.7f);
            m = (1.f - Smoothstep(w - 0.05f, w, std::fabs(lf[0]))) * (std::fabs(lf[1]) > 1.f ? 0.f : 1.f);
            thick = Smoothstep(w - 0.1f, w - 0.02f, std::fabs(lf[0])) * 0.25f;
            const Vec3 rib{0.12f, 0.14f, 0.05f};
            for (size_t k = 0; k < 3; ++k) {
                pc[k] *= 0.85f + 0.3f * Smoothstep(-0.4f, 0.4f, lf[0]);
                pc[k] += rib[k] * std::exp(-lf[0] * lf[0] * 90.f) * pc[3];
            }
            break;
        }
        case 3: {  // drop: still, so it faces down its default travel
            const float q[2] = {-dp[1] / sz, dp[0] / sz};
            const float qq = q[0] * q[0] + q[1] * q[1];
            m = 1.f - Smoothstep(0.85f, 1.f, std::sqrt(qq));
            const Vec3 nd{q[0] * 0.9f, q[1] * 0.9f, std::sqrt(std::max(1.f - qq * 0.81f, 0.f))};
            const float fr = std::pow(1.f - nd[2], 3.f);
            const float highlight = 1.6f * std::pow(std::max(ReflectedZ(nd), 0.f), 50.f);
            for (size_t k = 0; k < 3; ++k) {
                const float clear = a[k] * 1.05f + 0.08f, rim = env[k] + a[k] * 0.6f + 0.25f;
                pc[k] = clear + (rim - clear) * fr + highlight;
            }
            pc[3] = 0.85f + 0.15f * fr;
            n = nd;
            dif = 1.f;
            break;
        }
        case 4: {  // cloud of three lobes, at age 0 not yet rolled
            const float o1[2] = {std::cos(ph) * 0.45f, std::sin(ph) * 0.45f};
            const float o2[2] = {std::cos(ph * 1.7f) * 0.4f, std::sin(ph * 1.7f) * 0.4f};
            const float d1 = (l[0] - o1[0]) * (l[0] - o1[0]) + (l[1] - o1[1]) * (l[1] - o1[1]);
            const float d2 = (l[0] - o2[0]) * (l[0] - o2[0]) + (l[1] - o2[1]) * (l[1] - o2[1]);
            m = (std::exp(-ll * 2.2f) + 0.7f * std::exp(-d1 * 3.f) + 0.6f * std::exp(-d2 * 3.5f)) * 0.32f;
            pc = {a[0], a[1], a[2], 1.f};
            emissive = row.mAdditive;
            break;
        }
        case 5: {  // point of light with a cross of rays
            const float tw = 0.55f + 0.45f * std::sin(kPtime * (14.f + 10.f * Fract(ph)) + ph * 5.f);
            m = (std::exp(-ll * 14.f) + (std::exp(-std::fabs(l[0]) * 22.f) * std::exp(-l[1] * l[1] * 1.5f) +
                                         std::exp(-std::fabs(l[1]) * 22.f) * std::exp(-l[0] * l[0] * 1.5f)) *
                                            0.5f) *
                (1.f + (tw - 1.f) * row.mTwinkle);
            for (size_t k = 0; k < 3; ++k) pc[k] = (a[k] + (1.f - a[k]) * 0.35f) * 1.6f;
            pc[3] = 1.f;
            emissive = 1.f;
            break;
        }
        case 6: {  // spark streak, white-hot while young
            const float q[2] = {dp[1] / sz, -dp[0] / sz};
            const float along = std::clamp(q[0], -1.f, 0.3f);
            m = std::exp(-q[1] * q[1] * 6.f) * Smoothstep(-1.f, -0.2f, along) * (1.f - Smoothstep(0.f, 0.3f, q[0]));
            m *= 1.f + (0.7f + 0.3f * std::sin(kPtime * 30.f + ph * 7.f) - 1.f) * row.mTwinkle;
            const Vec3 white{1.f, 0.95f, 0.8f};
            for (size_t k = 0; k < 3; ++k) pc[k] = (a[k] + (white[k] - a[k]) * 0.4f) * 1.8f;
            pc[3] = 1.f;
            emissive = 1.f;
            break;
        }
        case 7: {  // grain
            m = 1.f - Smoothstep(0.7f, 1.f, std::sqrt(ll));
            const float grain = 0.8f + 0.4f * H21(float(kPiece), 3.f);
            pc = {a[0] * grain, a[1] * grain, a[2] * grain, 1.f};
            break;
        }
        default: {  // pixel, on in this frame's slot
            if (H21(float(kPiece), std::floor(kPtime * 15.f)) < 0.18f) return f;
            const float box = std::max(std::fabs(dp[0] / sz), std::fabs(dp[1] / sz));
            m = box <= 0.7f ? 1.f : 0.f;
            thick = box >= 0.55f ? 0.4f : 0.f;
            break;
        }
    }

    if (emissive < 0.5f && shape != 3) {  // key, room and floor light
        const bool shiny = shape == 1 || shape == 8;
        const float nearFloor = std::exp(-std::max(kY - 0.03f, 0.f) * 10.f);
        const float highlight = shiny ? 0.8f * std::pow(std::max(ReflectedZ(n), 0.f), 40.f) : 0.f;
        for (size_t k = 0; k < 3; ++k) {
            const float alb = pc[3] > 1e-3f ? pc[k] / pc[3] : 0.5f;
            float col = alb * (0.34f + 0.8f * dif) * backside + env[k] * alb * 0.45f +
                        floorCol[k] * 0.25f * nearFloor * alb;
            col = col + (col * 0.55f - col) * thick + highlight;
            pc[k] = std::min(col, 1.f) * pc[3];
        }
    }
    const float variety = 0.72f + 0.56f * Fract(ph * 3.17f);
    for (size_t k = 0; k < 3; ++k) pc[k] *= variety;
    if (shape == 5) m += 0.18f / (1.f + ll * 10.f);  // inverse-square halo
    m *= 1.f - std::min(std::fabs(c.z) * 0.35f, 0.6f) * 0.35f;
    if (c.z > 0.f) for (size_t k = 0; k < 3; ++k) pc[k] *= 1.f - std::min(c.z * 0.18f, 0.45f);
    if (m <= 0.001f) return f;
    const bool front = c.z < -0.05f;

    Vec3 glow{};
    if (emissive > 0.f) {
        for (size_t k = 0; k < 3; ++k) glow[k] = pc[k] * m * emissive;
        for (float& k : pc) k *= 1.f - emissive;
    }
    for (float& k : pc) k *= m;
    const Rgba g{glow[0], glow[1], glow[2], std::clamp(std::max({glow[0], glow[1], glow[2]}), 0.f, 1.f)};
    // The piece's layer: the piece over its glow; in front of the picture or behind it.
    Rgba layer{}, o{};
    for (size_t k = 0; k < 4; ++k) layer[k] = pc[k] + g[k] * (1.f - pc[3]);
    for (size_t k = 0; k < 4; ++k) o[k] = front ? layer[k] + f[k] * (1.f - layer[3]) : f[k] + layer[k] * (1.f - f[3]);
    o[3] = std::clamp(o[3], 0.f, 1.f);
    for (size_t k = 0; k < 3; ++k) o[k] = std::clamp(o[k], 0.f, o[3]);
    return o;
}

enum class PassKind { kFaithful, kBinned, kLayered };
class PieceColour : public ::testing::TestWithParam<PassKind> {};

TEST_P(PieceColour, MatchesTheFormulasOfItsShape) {
    testsupport::MainContext();
    const PassKind kind = GetParam();
    const Rgba dark{0.1f, 0.1f, 0.12f, 1.f};
    // sd 0.2997 gives the brightest variety (fract(sd · 3.17) = 0.95): lit colour beyond
    // the coverage, which must reach the output as the formulas give it.
    const PieceCase cases[] = {
        {"white fragment, turned and tilted", 0, {1.f, 1.f, 1.f, 1.f}, dark, 0.2997f, 0.4f, 0.5f, -0.3f},
        {"white fragment over a half-covered picture", 0, {1.f, 1.f, 1.f, 1.f}, {0.05f, 0.05f, 0.06f, 0.5f}, 0.2997f, -0.7f, 0.2f, -0.5f},
        {"half-covered tile of a fragment", 0, {0.45f, 0.4f, 0.35f, 0.5f}, dark, 0.2997f, 1.1f, 0.6f, -0.2f},
        {"solid polygon, shiny, tilted away", 1, {0.7f, 0.5f, 0.3f, 1.f}, dark, 2.3f, 0.3f, 2.4f, -0.3f},
        {"leaf, fluttering", 2, {0.3f, 0.6f, 0.2f, 1.f}, dark, 1.9f, 0.2f, 0.3f, -0.25f},
        {"blue drop", 3, {0.5f, 0.6f, 0.8f, 1.f}, dark, 1.7f, 0.f, 0.f, -0.3f},
        // The rim reflects the room: here an orange one.
        {"drop in a bright room", 3, {0.3f, 0.3f, 0.35f, 1.f}, {0.9f, 0.5f, 0.2f, 1.f}, 1.1f, 0.f, 0.f, -0.2f},
        {"white drop, brightest", 3, {1.f, 1.f, 1.f, 1.f}, {0.1f, 0.08f, 0.06f, 1.f}, 0.2997f, 0.f, 0.f, -0.4f},
        {"gas fire cloud, half glow", 5, {0.9f, 0.4f, 0.1f, 1.f}, dark, 0.8f, 0.f, 0.f, -0.3f},
        {"light behind a half-covered picture", 6, {0.4f, 0.6f, 1.f, 1.f}, {0.05f, 0.05f, 0.05f, 0.3f}, 0.6f, 0.f, 0.f, 0.5f},
        {"spark, white-hot", 7, {1.f, 0.6f, 0.2f, 1.f}, dark, 0.35f, 0.f, 0.f, -0.3f},
        {"sand grain", 8, {0.8f, 0.7f, 0.5f, 1.f}, dark, 1.4f, 0.f, 0.f, -0.3f},
        {"digital pixel on its grid", 9, {0.2f, 0.9f, 0.5f, 1.f}, dark, 0.2997f, 0.f, 0.f, -0.3f},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        rendertest::State state;
        rendertest::Piece p;
        p.x = kX;
        p.y = kY;
        p.size = kSize;
        p.sd = c.sd;
        p.ang = c.ang;
        p.tilt = c.tilt;
        p.z = c.z;
        state.Set(kPiece, p);
        rendertest::Frame frame;
        frame.state = &state;
        frame.row = debris::kMaterialTable[c.row];
        frame.binnedRow = kind == PassKind::kBinned ? c.row : -1;
        frame.layeredRow = kind == PassKind::kLayered ? c.row : -1;
        frame.ptime = kPtime;
        frame.picture = Image(kW, kH, c.picture);
        frame.atlas = Image(384, 256, c.tile);
        const Field out = rendertest::Render(frame);

        EXPECT_EQ(testsupport::InvalidPremultiplied(out.rgba, kW, 1e-6f), "");
        float worst = 0.f, drawn = 0.f;
        int worstX = 0, worstY = 0;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                const Rgba want = Expected(c, px, py);
                for (size_t ch = 0; ch < 4; ++ch) {
                    const float d = std::fabs(out.At(px, py, int(ch)) - want[ch]);
                    if (d > worst) {
                        worst = d;
                        worstX = px;
                        worstY = py;
                    }
                    drawn = std::max(drawn, std::fabs(want[ch] - StoredAsByte(c.picture[ch])));
                }
            }
        const Rgba want = Expected(c, worstX, worstY);
        EXPECT_LE(worst * 255.f, 2.f) << "largest difference at (" << worstX << ", " << worstY << "): got "
                                      << out.At(worstX, worstY, 0) << " " << out.At(worstX, worstY, 1) << " "
                                      << out.At(worstX, worstY, 2) << " " << out.At(worstX, worstY, 3) << ", want "
                                      << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
        EXPECT_GT(drawn, 0.1f) << "the piece hardly shows, so the case tells little";
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, PieceColour, ::testing::Values(PassKind::kFaithful, PassKind::kBinned, PassKind::kLayered),
                         [](const testing::TestParamInfo<PassKind>& info) {
                             return info.param == PassKind::kBinned ? "Binned"
                                    : info.param == PassKind::kLayered ? "Layered" : "Faithful";
                         });

}  // namespace
