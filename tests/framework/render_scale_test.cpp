// Field size and render scale tables.
#include "framework/render_scale.h"

#include <gtest/gtest.h>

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

}  // namespace
