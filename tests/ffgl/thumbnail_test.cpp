// The thumbnail as a host reads it through plugMain: a size query with a null buffer,
// then the fill, checked pixel by pixel against the CPU model of the grade applied to the
// built-in test card, and against what the plugin itself draws from that card.
#include "plugin/thumbnail_test_card.h"
#include "tests/support/egl_context.h"
#include "tests/support/grade_reference.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using testsupport::PluginLibrary;

namespace {

constexpr FFUInt32 kGuardWord = 0xA5A5A5A5u;
constexpr float kByteTolerance = 1.5f / 255.f;  // rounding of both sides to bytes

struct Rgba8 {
    float r, g, b, a;
};

// One word per pixel: R in the top byte, A in the lowest.
Rgba8 Unpack(FFUInt32 word) {
    return {float(word >> 24) / 255.f, float((word >> 16) & 0xFF) / 255.f, float((word >> 8) & 0xFF) / 255.f,
            float(word & 0xFF) / 255.f};
}

class Thumbnail : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }

    // Size query, then the fill into a buffer with guard words behind it.
    std::vector<FFUInt32> Read(FFInstanceID instance, FFUInt32* width, FFUInt32* height) {
        FFGLThumbnailStruct sizeQuery{0, 0, nullptr};
        EXPECT_EQ(plugin.CallPtr(FF_GET_THUMBNAIL, &sizeQuery, instance).UIntValue, FF_SUCCESS);
        *width = sizeQuery.width;
        *height = sizeQuery.height;
        const size_t count = size_t(*width) * *height;
        std::vector<FFUInt32> buffer(count + 16, kGuardWord);
        FFGLThumbnailStruct fill{0, 0, buffer.data()};
        EXPECT_EQ(plugin.CallPtr(FF_GET_THUMBNAIL, &fill, instance).UIntValue, FF_SUCCESS);
        EXPECT_EQ(fill.width, *width);
        EXPECT_EQ(fill.height, *height);
        for (size_t i = count; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kGuardWord) << "written past the picture";
        buffer.resize(count);
        return buffer;
    }

    PluginLibrary plugin;
};

TEST_F(Thumbnail, SizeThenPixelsAreTheGradedTestCardTopRowFirst) {
    FFUInt32 width = 0, height = 0;
    const std::vector<FFUInt32> words = Read(nullptr, &width, &height);
    ASSERT_EQ(width, FFUInt32(plugin::kThumbnailWidth));
    ASSERT_EQ(height, FFUInt32(plugin::kThumbnailHeight));

    int worst = 0;
    float worstError = 0.f;
    for (int y = 0; y < int(height); ++y) {
        for (int x = 0; x < int(width); ++x) {
            const auto expected = testsupport::GradeReference(plugin::TestCardPixel(x, y, int(width), int(height)));
            const Rgba8 got = Unpack(words[size_t(y) * width + size_t(x)]);
            const float error = std::max({std::fabs(got.r - expected[0]), std::fabs(got.g - expected[1]),
                                          std::fabs(got.b - expected[2]), std::fabs(got.a - expected[3])});
            if (error > worstError) {
                worstError = error;
                worst = y * int(width) + x;
            }
        }
    }
    EXPECT_LE(worstError, kByteTolerance) << "at x " << worst % int(width) << ", y " << worst / int(width);

    // Orientation: the first row is the card's top (colour bars, the first one a light
    // grey), the last row its bottom (the grey ramp, black on the left).
    const Rgba8 topLeft = Unpack(words.front());
    const Rgba8 bottomLeft = Unpack(words[size_t(height - 1) * width]);
    EXPECT_GT(topLeft.r, 0.6f);
    EXPECT_LT(bottomLeft.r, 0.05f);
    EXPECT_GT(bottomLeft.b, bottomLeft.r) << "graded shadows lean blue-green";
}

TEST_F(Thumbnail, WordsReachTheHostWithAlphaInTheLowestByte) {
    FFUInt32 width = 0, height = 0;
    const std::vector<FFUInt32> words = Read(nullptr, &width, &height);
    ASSERT_FALSE(words.empty());
    // The card is opaque; on a little-endian host the bytes of a word run A, B, G, R.
    uint8_t bytes[4];
    std::memcpy(bytes, &words.front(), 4);
    const Rgba8 first = Unpack(words.front());
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[3], uint8_t(std::lround(first.r * 255.f)));
    for (FFUInt32 word : words) ASSERT_EQ(word & 0xFFu, 0xFFu);
}

TEST_F(Thumbnail, AnInstanceAnswersTheSameAndDrawsTheCardAsTheThumbnailShowsIt) {
    FFUInt32 width = 0, height = 0;
    const std::vector<FFUInt32> global = Read(nullptr, &width, &height);
    ASSERT_FALSE(global.empty());

    FFInstanceID inst = plugin.Instantiate(width, height);
    ASSERT_NE(inst, nullptr);
    FFUInt32 w2 = 0, h2 = 0;
    EXPECT_EQ(Read(inst, &w2, &h2), global);

    // The card through the plugin at its defaults: the host texture is bottom row first.
    std::vector<float> card;
    for (int y = int(height) - 1; y >= 0; --y)
        for (int x = 0; x < int(width); ++x)
            for (float v : plugin::TestCardPixel(x, y, int(width), int(height))) card.push_back(v);
    testsupport::HostTexture input{int(width), int(height), card};
    testsupport::HostTarget target{int(width), int(height)};
    target.Bind();
    target.Clear(0, 0, 0, 0);
    ASSERT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
    const std::vector<float> drawn = target.Read();
    float worstError = 0.f;
    for (int y = 0; y < int(height); ++y) {
        for (int x = 0; x < int(width); ++x) {
            const Rgba8 thumb = Unpack(global[size_t(y) * width + size_t(x)]);
            const float* px = &drawn[(size_t(int(height) - 1 - y) * width + size_t(x)) * 4];
            worstError = std::max({worstError, std::fabs(px[0] - thumb.r), std::fabs(px[1] - thumb.g),
                                   std::fabs(px[2] - thumb.b), std::fabs(px[3] - thumb.a)});
        }
    }
    EXPECT_LE(worstError, 2.5f / 255.f);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(Thumbnail, NullRecordOrForeignBufferFails) {
    EXPECT_EQ(plugin.CallPtr(FF_GET_THUMBNAIL, nullptr).UIntValue, FF_FAIL);
    // A buffer that is not memory the host owns is refused, not written.
    FFGLThumbnailStruct bogus{0, 0, reinterpret_cast<void*>(uintptr_t(0x40))};
    EXPECT_EQ(plugin.CallPtr(FF_GET_THUMBNAIL, &bogus).UIntValue, FF_FAIL);
}

}  // namespace
