// Mix is the grade's dry/wet control. The dry side is the host's picture where the pixel
// itself is, even while the body's inertia displaces where the grade samples: with Mix 0 a
// moving keyed subject comes back byte for byte (through the output guard), whatever the
// grade's own controls are. (Where the subject's edge is steadied over time, with Scope
// "Person" or motion reveal on, the effect's input is the steadied picture, and that is
// what Mix 0 returns; these cases turn Edge Smooth off.) Studio 3D is a layer of its own over the effect and still
// relights the returned input when its control is up.
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kW = 96, kH = 36;
constexpr int kFrames = 18;

// The subject dashes 5 pixels a frame for ten frames, then stops dead, so the spring
// swings the sampling position well past the rest threshold both while it moves and after.
int SubjectStep(int frame) { return std::min(frame, 10) * 5 / 2; }  // KeyedSubject moves 2 px per step

std::vector<float> Picture(int frame) { return testsupport::KeyedSubject(kW, kH, SubjectStep(frame)); }

// The input as the host's RGBA8 texture holds it, after the output guard: un-premultiplied,
// clamped and premultiplied again, so no colour channel above alpha and nothing where
// alpha is zero.
std::vector<std::uint8_t> GuardedInputBytes(const std::vector<float>& picture) {
    std::vector<std::uint8_t> bytes(picture.size());
    for (size_t i = 0; i < picture.size(); i += 4) {
        std::uint8_t q[4];
        for (int c = 0; c < 4; ++c) q[c] = std::uint8_t(std::lround(std::clamp(picture[i + c], 0.f, 1.f) * 255.f));
        for (int c = 0; c < 3; ++c) bytes[i + c] = q[3] == 0 ? 0 : std::min(q[c], q[3]);
        bytes[i + 3] = q[3];
    }
    return bytes;
}

struct Setting {
    const char* what;
    std::vector<std::pair<const char*, float>> params;
    // Motion reveal runs the edge steadying, which keeps the previous colour where alpha
    // has almost vanished (5/255 or less): only those pixels may differ from the input.
    bool faintPixelsSteadied = false;
};

class DryMix : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }

    // Plays the clip through one instance; returns the output bytes of every frame.
    std::vector<std::vector<std::uint8_t>> Play(const std::vector<std::pair<const char*, float>>& params) {
        HostTarget target(kW, kH);
        target.Bind();
        FFInstanceID inst = plugin.Instantiate(kW, kH);
        EXPECT_NE(inst, nullptr);
        std::vector<std::vector<std::uint8_t>> frames;
        if (!inst) return frames;
        plugin.SetParamByName(inst, "Render_Scale", 1.f);
        for (const auto& p : params) EXPECT_EQ(plugin.SetParamByName(inst, p.first, p.second), FF_SUCCESS) << p.first;
        for (int frame = 0; frame < kFrames; ++frame) {
            HostTexture input(kW, kH, Picture(frame));
            plugin.SetTime(inst, frame / 30.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            frames.push_back(target.ReadBytes());
        }
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        return frames;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

// Count of bytes that differ, and the largest difference; with skipFaint, pixels whose
// alpha in b is 5/255 or less are left out.
std::pair<int, int> Difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                               bool skipFaint = false) {
    int count = 0, worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (skipFaint && b[i | 3] <= 5) continue;
        const int d = std::abs(int(a[i]) - int(b[i]));
        if (d) ++count;
        worst = std::max(worst, d);
    }
    return {count, worst};
}

TEST_F(DryMix, MixZeroGivesBackTheInputWhileTheBodySwings) {
    // The clip must really swing the grade's sampling position: with a neutral grade at
    // Mix 1 (no push, no S-curve, saturation 1) the output is the displaced input.
    {
        const auto swung = Play({{"Amount", 0.f}, {"Contrast", 0.f}, {"Saturation", 1.f}, {"Inertia", 2.f}});
        int movedFrames = 0;
        for (int f = 0; f < kFrames; ++f)
            if (Difference(swung[size_t(f)], GuardedInputBytes(Picture(f))).second > 40) ++movedFrames;
        ASSERT_GE(movedFrames, 3) << "the clip does not displace the picture enough to test the dry side";
    }

    const std::vector<Setting> settings = {
        {"defaults", {}},
        // Volume 3D follows the subject's outline, so it needs Scope "Person".
        {"grade controls at their upper ends, Scope Person",
         {{"Amount", 1.f}, {"Contrast", 1.f}, {"Saturation", 2.f}, {"Balance", 0.f}, {"Volume_3D", 1.f}, {"Scope", 1.f},
          {"Edge_Smooth", 0.f}}},
        {"grade controls at their lower ends",
         {{"Amount", 0.f}, {"Contrast", 0.f}, {"Saturation", 0.f}, {"Balance", 1.f}, {"Volume_3D", 0.5f}}},
        {"motion reveal", {{"Motion_Mode", 1.f}, {"Motion", 1.f}, {"Amount", 1.f}, {"Edge_Smooth", 0.f}}, true},
    };
    for (const float inertia : {1.f, 2.f})
        for (const Setting& s : settings) {
            auto params = s.params;
            params.push_back({"Mix", 0.f});
            params.push_back({"Inertia", inertia});
            const auto frames = Play(params);
            ASSERT_EQ(frames.size(), size_t(kFrames));
            for (int f = 0; f < kFrames; ++f) {
                const auto [count, worst] = Difference(frames[size_t(f)], GuardedInputBytes(Picture(f)), s.faintPixelsSteadied);
                EXPECT_EQ(count, 0) << s.what << ", Inertia " << inertia << ", frame " << f << ": " << count
                                    << " bytes differ from the input, by up to " << worst << "/255";
            }
        }
}

TEST_F(DryMix, StudioLightStillActsOnTheReturnedInput) {
    // Studio 3D relights whatever the effect gives. At Mix 0 that is the input, so the
    // relit picture no longer depends on the grade's controls, and it differs from the input.
    const auto lit = Play({{"Mix", 0.f}, {"Studio_3D", 1.f}, {"Scope", 1.f}});
    const auto litOtherGrade =
        Play({{"Mix", 0.f}, {"Studio_3D", 1.f}, {"Scope", 1.f}, {"Amount", 0.2f}, {"Saturation", 0.3f}, {"Inertia", 2.f}});
    ASSERT_EQ(lit.size(), size_t(kFrames));
    ASSERT_EQ(litOtherGrade.size(), size_t(kFrames));
    const int last = kFrames - 1;
    EXPECT_GT(Difference(lit[last], GuardedInputBytes(Picture(last))).second, 10) << "Studio 3D must still relight at Mix 0";
    for (int f = 0; f < kFrames; ++f)
        EXPECT_EQ(Difference(lit[size_t(f)], litOtherGrade[size_t(f)]).first, 0)
            << "frame " << f << ": at Mix 0 the grade's controls must not reach the relit picture";
}

}  // namespace
