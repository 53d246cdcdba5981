/*
 * Converts 8-bit pixels in place between straight and premultiplied alpha with integer arithmetic,
 * and joins two pictures into a new one.
 */
#include "tools/ffgl-render/image.h"

#include <algorithm>
#include <cstring>

namespace ffglrender {

void Premultiply(Image& image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        // Adding 127 before dividing rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255
        // = 100.
        for (int c = 0; c < 3; ++c) image.rgba[i + c] = uint8_t((image.rgba[i + c] * a + 127) / 255);
    }
}

void Unpremultiply(Image& image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            // A plugin may leave a channel above its alpha; the clamp keeps that from wrapping.
            const unsigned v = a == 0 ? 0 : (image.rgba[i + c] * 255u + a / 2) / a;
            // Colour 200 with alpha 100 gives (51000 + 50) / 100 = 510, stored as 255.
            image.rgba[i + c] = uint8_t(std::min(v, 255u));
        }
    }
}

void FlattenOverBlack(Image& image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = 255;
}

Image SideBySide(const Image& left, const Image& right) {
    Image out(left.width + right.width, std::max(left.height, right.height));
    // Rows the shorter picture lacks keep the zeros from the Image constructor.
    for (int y = 0; y < left.height; ++y)
        std::memcpy(out.Pixel(0, y), left.Pixel(0, y), size_t(left.width) * 4);
    for (int y = 0; y < right.height; ++y)
        std::memcpy(out.Pixel(left.width, y), right.Pixel(0, y), size_t(right.width) * 4);
    return out;
}

}  // namespace ffglrender
