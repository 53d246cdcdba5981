/*
 * Runs every pixel of the test card through the CPU grade at its default controls and keeps the
 * packed picture.
 */
#include "plugin/cindervale_thumbnail.h"

#include "plugin/cindervale_grade_cpu.h"
#include "plugin/thumbnail_test_card.h"

#include <cmath>

namespace plugin {
namespace {

// fmax drops a NaN in favour of 0, so lround gets a number in 0..255; 0.5 becomes 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::fmin(1.f, std::fmax(0.f, v)) * 255.f)); }

ffgl::ThumbnailPicture MakeThumbnail() {
    ffgl::ThumbnailPicture picture;
    picture.width = kThumbnailWidth;
    picture.height = kThumbnailHeight;
    picture.pixels.reserve(size_t(kThumbnailWidth) * kThumbnailHeight);
    const GradeControls defaults;
    for (int y = 0; y < kThumbnailHeight; ++y) {
        for (int x = 0; x < kThumbnailWidth; ++x) {
            const auto c = GradePixelCpu(TestCardPixel(x, y, kThumbnailWidth, kThumbnailHeight), defaults);
            picture.pixels.push_back(ffgl::PackThumbnailPixel(ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3])));
        }
    }
    return picture;
}

}  // namespace

const ffgl::ThumbnailPicture* CindervaleThumbnail() {
    // Built during the first call and kept, so callers share one picture and must not free it.
    static const ffgl::ThumbnailPicture picture = MakeThumbnail();
    return &picture;
}

}  // namespace plugin
