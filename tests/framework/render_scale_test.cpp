// Field size and render scale tables.
#include "framework/render_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RenderScale, FieldHeightFollowsTheViewportAspect) {
    const struct {
        int w, h, fieldHeight;
    } cases[] = {{1920, 1080, 270}, {1080, 1920, 853}, {4000, 100, 16}, {0, 0, 480}, {640, 480, 360}, {481, 1, 16}};
    for (const auto& c : cases) EXPECT_EQ(framework::FieldHeight(c.w, c.h), c.fieldHeight) << c.w << "x" << c.h;
}

// Up to a 1:2 portrait the field height follows the aspect; taller outputs keep the
// 480 × 960 field of a 1:2 portrait, so no output shape costs more than that.
TEST(RenderScale, FieldHeightIsCappedAtThatOfAOneToTwoPortrait) {
    const struct {
        int w, h, fieldHeight;
    } cases[] = {{1080, 2160, 960}, {1000, 2001, 960}, {1000, 1998, 959}, {32, 1000, 960},
                 {32, 2160, 960},   {1, 100000, 960},  {0, 5000, 960}};
    for (const auto& c : cases) EXPECT_EQ(framework::FieldHeight(c.w, c.h), c.fieldHeight) << c.w << "x" << c.h;
}

TEST(RenderScale, ChoiceAndRenderSize) {
    const float automatic = 0.f, full = 1.f, three = 2.f, half = 3.f, odd = 2.6f, outside = 7.f;
    const struct {
        const float* option;
        int w, h;
        float scale;
        int rw, rh;
    } cases[] = {
        {&automatic, 3840, 2160, 1.0f, 3840, 2160},
        {&automatic, 5120, 2880, 0.75f, 3840, 2160},
        {&automatic, 7680, 4320, 0.5f, 3840, 2160},
        {&automatic, 0, 0, 1.0f, 16, 16},
        {&automatic, 4000, 2160, 1.0f, 4000, 2160},  // less than 8 % over budget: no reduction
        {nullptr, 7680, 4320, 0.5f, 3840, 2160},      // absent parameter: automatic
        {&full, 7680, 4320, 1.0f, 7680, 4320},
        {&three, 1920, 1080, 0.75f, 1440, 810},
        {&half, 1920, 1080, 0.5f, 960, 540},
        {&half, 20, 10, 0.5f, 16, 16},
        {&odd, 1920, 1080, 0.5f, 960, 540},  // options are taken to the nearest integer
        {&outside, 7680, 4320, 0.5f, 3840, 2160},
    };
    for (const auto& c : cases) {
        const float scale = framework::ChooseRenderScale(c.option, c.w, c.h);
        EXPECT_NEAR(scale, c.scale, 1e-6) << c.w << "x" << c.h;
        const auto size = framework::ScaledRenderSize(c.w, c.h, scale);
        EXPECT_EQ(size.width, c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(size.height, c.rh) << c.w << "x" << c.h;
    }
}

// Host values are stored unclamped, so option values and viewport sizes far outside int
// reach the rounding; they must saturate rather than wrap (x86 turns an out-of-range
// conversion into INT_MIN, which would read as a very negative option or size).
TEST(RenderScale, RoundingSaturatesValuesBeyondInt) {
    const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    const struct {
        double value;
        int rounded;
    } cases[] = {{2.5, 3},       {-2.5, -3},      {3e9, top},     {-3e9, bottom},
                 {1e12, top},    {3.4e38, top},   {-3.4e38, bottom}, {std::nan(""), 0},
                 {HUGE_VAL, top}, {-HUGE_VAL, bottom}, {2147483646.6, top}, {1e-40, 0}};
    for (const auto& c : cases) EXPECT_EQ(framework::RoundHalfAway(c.value), c.rounded) << c.value;

    // 480 × 2e9 is far beyond int; the field height still comes out at its tall-output cap.
    EXPECT_EQ(framework::FieldHeight(1, 2000000000), 960) << "field height of a 1 x 2e9 viewport";
    const float huge = 3e9f, hugeNegative = -3e9f;
    EXPECT_NEAR(framework::ChooseRenderScale(&huge, 7680, 4320), 0.5f, 1e-6);
    EXPECT_NEAR(framework::ChooseRenderScale(&hugeNegative, 7680, 4320), 0.5f, 1e-6);
}

}  // namespace
