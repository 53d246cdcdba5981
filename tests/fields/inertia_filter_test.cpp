// kInertiaFS, rendered on a known displacement field and compared with a CPU reference of
// its nine taps (bilinear, clamped to the edges); clean GL state and release.
#include "fields/inertia_filter.h"
#include "tests/fields/field_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fieldtest::Field;
using fieldtest::Image;

constexpr int kW = 32;
constexpr int kH = 24;

// Bilinear sample of channel c at uv with clamp-to-edge, as the GL sampler does.
float Bilinear(const Field& f, float u, float v, int c) {
    const float tx = u * f.width - 0.5f, ty = v * f.height - 0.5f;
    const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
    const float fx = tx - x0, fy = ty - y0;
    auto at = [&](int x, int y) { return f.At(std::clamp(x, 0, f.width - 1), std::clamp(y, 0, f.height - 1), c); };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// The nine taps: golden-angle spiral, radius 0.04 · sqrt(n / 8), centre weighted twice.
void Reference(const Field& phys, float u, float v, float aspYX, float out[2]) {
    double sum[2] = {0, 0}, ws = 0;
    for (int n = 0; n < 9; ++n) {
        const double a = 2.39996 * n;
        const double r = n == 0 ? 0.0 : 0.04 * std::sqrt(n / 8.0);
        const float qu = std::clamp(float(u + std::cos(a) * r * aspYX), 0.0f, 1.0f);
        const float qv = std::clamp(float(v + std::sin(a) * r), 0.0f, 1.0f);
        const double w = n == 0 ? 2.0 : 1.0;
        sum[0] += w * Bilinear(phys, qu, qv, 2);
        sum[1] += w * Bilinear(phys, qu, qv, 3);
        ws += w;
    }
    out[0] = float(sum[0] / ws);
    out[1] = float(sum[1] / ws);
}

TEST(InertiaFilter, MatchesTheNineTapReferenceOnAKnownDisplacementField) {
    testsupport::MainContext();
    // Velocity channels carry a distraction; the displacement is a smooth pattern within
    // ±0.08 with a sharp step so that the exact tap positions matter.
    Image phys(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = 0.06f * std::sin(0.35f * x + 0.2f * y) + (x > 20 ? 0.02f : -0.02f);
            const float dy = 0.07f * std::cos(0.3f * y - 0.15f * x);
            phys.Set(x, y, {3.0f, -2.0f, dx, dy});
        }
    GLuint physTex = fieldtest::MakeTexture(phys, GL_RGBA16F);
    const Field stored = fieldtest::Read(physTex);  // the half-float values actually sampled

    fields::InertiaFilter filter;
    ASSERT_TRUE(filter.Compile());
    ASSERT_TRUE(filter.Allocate(kW, kH));
    for (float aspYX : {1.0f, 9.0f / 16.0f, 16.0f / 9.0f}) {
        SCOPED_TRACE(::testing::Message() << "aspYX " << aspYX);
        ASSERT_TRUE(filter.Run(fieldtest::Quad(), physTex, aspYX));
        const Field out = fieldtest::Read(filter.Texture());
        float worst = 0, effect = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                float ref[2];
                Reference(stored, (x + 0.5f) / kW, (y + 0.5f) / kH, aspYX, ref);
                worst = std::max({worst, std::fabs(out.At(x, y, 0) - ref[0]), std::fabs(out.At(x, y, 1) - ref[1])});
                effect = std::max(effect, std::fabs(out.At(x, y, 0) - stored.At(x, y, 2)));
                ASSERT_EQ(out.At(x, y, 2), 0.0f);
                ASSERT_EQ(out.At(x, y, 3), 1.0f);
            }
        EXPECT_LT(worst, 3e-4) << "largest difference from the reference";
        EXPECT_GT(effect, 0.004f) << "the filter must actually average";
    }
    filter.Release();
    fieldtest::DeleteTexture(physTex);
}

TEST(InertiaFilter, LeavesGlStateCleanAndReleasesEverything) {
    testsupport::MainContext();
    fieldtest::LiveNames names;
    GLuint physTex = fieldtest::MakeTexture(Image(kW, kH, {0, 0, 0.01f, 0.02f}), GL_RGBA16F);
    fields::InertiaFilter filter;
    ASSERT_TRUE(filter.Compile());
    ASSERT_TRUE(filter.Allocate(kW, kH));
    {
        fieldtest::StateProbe probe;
        ASSERT_TRUE(filter.Run(fieldtest::Quad(), physTex, 1.0f));
        probe.Check();
    }
    filter.Release();
    fieldtest::DeleteTexture(physTex);
    EXPECT_FALSE(filter.HasTarget());
    names.ExpectNoNewNames();
    EXPECT_FALSE(filter.Run(fieldtest::Quad(), 0, 1.0f));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
