// One piece's colour, as both render passes draw it, against a CPU evaluation of the
// piece's shape, lighting and layering formulas: a lit white fragment and a drop over a
// dark picture, in front of it. Bright pieces carry more colour than coverage where the
// variety factor, the key light or a drop's rim push them over; only the composite output
// is clamped, so nothing is darkened before it is stacked.
#include "tests/debris/render_fixture.h"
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

using Vec3 = std::array<float, 3>;

constexpr Vec3 kKeyLight{-0.4472f, 0.6202f, 0.6202f};  // upper left and in front, unnormalised

float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}
float Fract(float v) { return v - std::floor(v); }
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Byte(float v) { return std::round(v * 255.f) / 255.f; }  // as an RGBA8 texture holds it

// A still, young piece in front of the picture, drawn from a uniform tile over a uniform
// picture: no flutter, blur, melt or floor shadow take part.
struct PieceCase {
    const char* name;
    int row;          // material row: 0 Fragment (shape 0), 3 Water (shape 3)
    Rgba tile;        // the piece's tile, premultiplied
    Rgba picture;     // premultiplied
    float sd, ang, tilt, z;
};

// The output the passes must give at pixel (px, py) for the case's one piece at (0.45, 0.55)
// of size 0.18.
Rgba Expected(const PieceCase& c, int px, int py) {
    const float x = 0.45f, y = 0.55f, size = 0.18f;
    const Rgba f{Byte(c.picture[0]), Byte(c.picture[1]), Byte(c.picture[2]), Byte(c.picture[3])};
    // The tile's straight colour (its albedo) and coverage.
    const float tileA = Byte(c.tile[3]);
    const Vec3 a{Byte(c.tile[0]) / tileA, Byte(c.tile[1]) / tileA, Byte(c.tile[2]) / tileA};
    const float u = (px + 0.5f) / kW, v = (py + 0.5f) / kH;
    const float P[2] = {u * kAspect, v};
    // Room light and floor colour of a uniform picture: its straight colour.
    Vec3 env{}, floorCol{};
    for (int ch = 0; ch < 3; ++ch) env[size_t(ch)] = f[size_t(ch)] / f[3] * std::min(f[3] + 0.15f, 1.f);
    for (int ch = 0; ch < 3; ++ch) floorCol[size_t(ch)] = f[size_t(ch)] / f[3];

    const float persp = 2.f / std::max(2.f + c.z, 0.35f);
    const float cp[2] = {kAspect * 0.5f + (x * kAspect - kAspect * 0.5f) * persp, 0.5f + (y - 0.5f) * persp};
    const float sz = size * persp;
    const float dp[2] = {P[0] - cp[0], P[1] - cp[1]};
    const float row = c.row;
    const float ph = c.sd;
    const float ct = std::cos(c.tilt), st = std::sin(c.tilt), ca = std::cos(c.ang), sa = std::sin(c.ang);
    const float fore = std::max(std::fabs(ct), 0.2f);
    const float l[2] = {(ca * dp[0] + sa * dp[1]) / sz, (-sa * dp[0] + ca * dp[1]) / sz};
    const float lf[2] = {l[0] / fore, l[1]};

    float m = 0.f;
    Rgba pc{};
    if (row == 0) {  // irregular fragment, lit
        const float th = std::fabs(lf[0]) + std::fabs(lf[1]) < 1e-20f ? 0.f : std::atan2(lf[1], lf[0]);
        const float rr = 0.72f + 0.14f * std::sin(th * 3.f + ph) + 0.08f * std::sin(th * 5.f + ph * 1.7f);
        const float r = std::hypot(lf[0], lf[1]);
        m = 1.f - Smoothstep(rr - 0.06f, rr, r);
        const float thick = Smoothstep(rr - 0.12f - (1.f - fore) * 0.25f, rr - 0.04f, r) * 0.35f;
        Vec3 n{ca * st, sa * st, ct};
        const float len = std::sqrt(Dot(n, n));
        for (float& k : n) k /= len;
        const float dif = std::fabs(Dot(n, kKeyLight));
        const float backside = ct < 0.f ? 0.62f : 1.f;
        const float nearFloor = std::exp(-std::max(y - 0.03f, 0.f) * 10.f);
        for (int ch = 0; ch < 3; ++ch) {
            const size_t k = size_t(ch);
            float col = a[k] * (0.34f + 0.8f * dif) * backside + env[k] * a[k] * 0.45f +
                        floorCol[k] * 0.25f * nearFloor * a[k];
            col = col + (col * 0.55f - col) * thick;
            pc[k] = std::min(col, 1.f) * tileA;
        }
        pc[3] = tileA;
    } else {  // drop: still, so it faces down its default travel
        const float q[2] = {-dp[1] / sz, dp[0] / sz};
        const float qq = q[0] * q[0] + q[1] * q[1];
        m = 1.f - Smoothstep(0.85f, 1.f, std::sqrt(qq));
        const Vec3 nd{q[0] * 0.9f, q[1] * 0.9f, std::sqrt(std::max(1.f - qq * 0.81f, 0.f))};
        const float fr = std::pow(1.f - nd[2], 3.f);
        // reflect(−Lk, nd).z = −Lk.z + 2 · dot(nd, Lk) · nd.z
        const float spec = 1.6f * std::pow(std::max(-kKeyLight[2] + 2.f * Dot(nd, kKeyLight) * nd[2], 0.f), 50.f);
        for (int ch = 0; ch < 3; ++ch) {
            const size_t k = size_t(ch);
            const float clear = a[k] * 1.05f + 0.08f, rim = env[k] + a[k] * 0.6f + 0.25f;
            pc[k] = clear + (rim - clear) * fr + spec;
        }
        pc[3] = 0.85f + 0.15f * fr;
    }
    const float variety = 0.72f + 0.56f * Fract(ph * 3.17f);
    for (int ch = 0; ch < 3; ++ch) pc[size_t(ch)] *= variety;
    m *= 1.f - std::min(std::fabs(c.z) * 0.35f, 0.6f) * 0.35f;
    if (m <= 0.001f) m = 0.f;

    Rgba o{};
    for (int ch = 0; ch < 4; ++ch) o[size_t(ch)] = pc[size_t(ch)] * m + f[size_t(ch)] * (1.f - pc[3] * m);
    o[3] = std::clamp(o[3], 0.f, 1.f);
    for (int ch = 0; ch < 3; ++ch) o[size_t(ch)] = std::clamp(o[size_t(ch)], 0.f, o[3]);
    return o;
}

class PieceColour : public ::testing::TestWithParam<bool> {};  // binned pass or the faithful one

TEST_P(PieceColour, MatchesTheFormulasOverADarkPicture) {
    testsupport::MainContext();
    const bool binned = GetParam();
    constexpr int kPiece = 17;
    // sd 0.2997 gives the brightest variety (fract(sd · 3.17) = 0.95): lit colour beyond
    // the coverage, which must reach the output as the formulas give it.
    const PieceCase cases[] = {
        {"white fragment, turned and tilted", 0, {1.f, 1.f, 1.f, 1.f}, {0.1f, 0.1f, 0.12f, 1.f}, 0.2997f, 0.4f, 0.5f, -0.3f},
        {"white fragment over a half-covered picture", 0, {1.f, 1.f, 1.f, 1.f}, {0.05f, 0.05f, 0.06f, 0.5f}, 0.2997f, -0.7f, 0.2f, -0.5f},
        {"half-covered tile of a fragment", 0, {0.45f, 0.4f, 0.35f, 0.5f}, {0.1f, 0.1f, 0.12f, 1.f}, 0.2997f, 1.1f, 0.6f, -0.2f},
        {"blue drop", 3, {0.5f, 0.6f, 0.8f, 1.f}, {0.1f, 0.1f, 0.12f, 1.f}, 1.7f, 0.f, 0.f, -0.3f},
        // The rim reflects the room: here an orange one.
        {"drop in a bright room", 3, {0.3f, 0.3f, 0.35f, 1.f}, {0.9f, 0.5f, 0.2f, 1.f}, 1.1f, 0.f, 0.f, -0.2f},
        {"white drop, brightest", 3, {1.f, 1.f, 1.f, 1.f}, {0.1f, 0.08f, 0.06f, 1.f}, 0.2997f, 0.f, 0.f, -0.4f},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        rendertest::State state;
        rendertest::Piece p;
        p.x = 0.45f;
        p.y = 0.55f;
        p.size = 0.18f;
        p.sd = c.sd;
        p.ang = c.ang;
        p.tilt = c.tilt;
        p.z = c.z;
        state.Set(kPiece, p);
        rendertest::Frame frame;
        frame.state = &state;
        frame.row = debris::kMaterialTable[c.row];
        frame.binnedRow = binned ? c.row : -1;
        frame.picture = Image(kW, kH, c.picture);
        frame.atlas = Image(384, 256, c.tile);
        const Field out = rendertest::Render(frame);

        EXPECT_EQ(testsupport::InvalidPremultiplied(out.rgba, kW, 1e-6f), "");
        float worst = 0.f, brightest = 0.f;
        int worstX = 0, worstY = 0;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                const Rgba want = Expected(c, px, py);
                for (int ch = 0; ch < 4; ++ch) {
                    const float d = std::fabs(out.At(px, py, ch) - want[size_t(ch)]);
                    if (d > worst) {
                        worst = d;
                        worstX = px;
                        worstY = py;
                    }
                }
                brightest = std::max(brightest, want[0]);
            }
        EXPECT_LE(worst * 255.f, 2.f) << "largest difference at (" << worstX << ", " << worstY << "): got "
                                      << out.At(worstX, worstY, 0) << " " << out.At(worstX, worstY, 1) << " "
                                      << out.At(worstX, worstY, 2) << " " << out.At(worstX, worstY, 3) << ", want "
                                      << Expected(c, worstX, worstY)[0] << " " << Expected(c, worstX, worstY)[1] << " "
                                      << Expected(c, worstX, worstY)[2] << " " << Expected(c, worstX, worstY)[3];
        EXPECT_GT(brightest, 0.5f) << "the piece is not on the frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, PieceColour, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Binned" : "Faithful"; });

}  // namespace
