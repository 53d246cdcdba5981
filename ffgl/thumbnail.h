// A plugin's thumbnail as the thumbnail query hands it to the host: one 32-bit word per
// pixel, R in the top byte, then G and B, A in the lowest byte, first row at the top. The
// words are copied as they are, so in memory a little-endian host reads A, B, G, R.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <cstdint>
#include <vector>

namespace ffgl {

struct ThumbnailPicture {
    FFUInt32 width = 0;
    FFUInt32 height = 0;
    std::vector<FFUInt32> pixels;  // width × height words, top row first
};

constexpr FFUInt32 PackThumbnailPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (FFUInt32(r) << 24) | (FFUInt32(g) << 16) | (FFUInt32(b) << 8) | FFUInt32(a);
}

// Made once and kept for the life of the process; null when the plugin has none.
using ThumbnailSource = const ThumbnailPicture* (*)();

}  // namespace ffgl
