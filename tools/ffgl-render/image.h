// An 8-bit RGBA picture in memory, top row first (the order of image files), and the
// alpha conversions the host applies on the way in and out of the plugin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ffglrender {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 is the top row

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* Pixel(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* Pixel(int x, int y) const {
        return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
};

// Straight alpha (files) to premultiplied (what FFGL plugins take), rounding to nearest.
void Premultiply(Image& image);
// Premultiplied back to straight; fully transparent pixels become (0, 0, 0, 0).
void Unpremultiply(Image& image);
// Premultiplied picture composited over opaque black, for formats that keep no alpha.
void FlattenOverBlack(Image& image);
// Left and right pictures next to each other; the shorter one is padded with transparency.
Image SideBySide(const Image& left, const Image& right);

}  // namespace ffglrender
