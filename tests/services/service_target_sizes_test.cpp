// Sizes of the service targets from the viewport and render sizes.
#include "fields/service_target_sizes.h"

#include <gtest/gtest.h>

namespace {

using fields::TargetSize;

TEST(ServiceTargetSizes, PastFramesAndMemoryFollowTheViewportWithinTheirCap) {
    const struct {
        int w, h;
        float factor;
        TargetSize expected;
    } cases[] = {
        {1920, 1080, 0.5f, {960, 540}},
        {1920, 1080, 1.f, {1920, 1080}},
        {3840, 2160, 1.f, {1920, 1080}},   // capped at 1920 × 1080 pixels
        {3840, 2160, 0.5f, {1920, 1080}},
        {5, 3, 0.5f, {8, 8}},              // at least 8 a side
        {33, 9, 0.5f, {17, 8}},            // 16.5 rounds away from zero
        {7680, 100, 1.f, {7680, 100}},     // wide but within the pixel cap
        {16384, 16384, 1.f, {1440, 1440}}, // shrunk by the same factor on both sides
    };
    for (const auto& c : cases) {
        const TargetSize got = fields::CappedServiceSize(c.w, c.h, c.factor);
        EXPECT_EQ(got, c.expected) << c.w << " x " << c.h << " × " << c.factor << " gave " << got.width << " x "
                                   << got.height;
        EXPECT_LE(double(got.width) * got.height, fields::kServicePixelCap);
    }
}

TEST(ServiceTargetSizes, ThePrePassIsReducedOnlyAboveSevenHundredTwentyLines) {
    const struct {
        int renderW, renderH;
        float scale;
        double budget;
        int fixedW, fixedH;
        TargetSize expected;
    } cases[] = {
        {1920, 1080, 0.5f, 1036800.0, 0, 0, {1280, 720}},
        {1280, 720, 0.5f, 1036800.0, 0, 0, {1280, 720}},
        {3840, 2160, 0.5f, 1036800.0, 0, 0, {1357, 763}},
        {960, 540, 0.5f, 1036800.0, 0, 0, {960, 540}},
        {1920, 1080, 0.8f, 1036800.0, 0, 0, {1357, 763}},  // budget-limited from 1536 × 864
        {1920, 1080, 0.8f, 4e6, 0, 0, {1536, 864}},
        {640, 360, 2.f, 1e9, 0, 0, {1280, 720}},           // a scale above 1 is kept
        {16, 16, 0.5f, 0.0, 0, 0, {16, 16}},               // the budget is at least 4096
        {3840, 2160, 0.5f, 1036800.0, 256, 1, {256, 1}},   // a fixed size wins
    };
    for (const auto& c : cases) {
        const TargetSize got = fields::PreTargetSize(c.renderW, c.renderH, c.scale, c.budget, c.fixedW, c.fixedH);
        EXPECT_EQ(got, c.expected) << c.renderW << " x " << c.renderH << " scale " << c.scale << " gave " << got.width
                                   << " x " << got.height;
    }
}

}  // namespace
