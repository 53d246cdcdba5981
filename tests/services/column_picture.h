// A picture whose every column and every row has its own 8-bit value, so a read one pixel
// off, on the wrong axis or outside the picture shows up as a wrong colour; a host texture
// that carries it in a larger allocation with garbage in the padding; and the comparison
// of a rendered output with where each pixel should have come from.
#pragma once

#include "tests/services/service_effects.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace servicetest {

// Column x gives red (8x + 4) / 255, row y gives green (16y + 8) / 255; blue is a constant
// that the padding's colour does not share. Opaque. Up to 32 columns and 16 rows.
constexpr float kPictureBlue = 100.f / 255.f;
inline Rgba ColumnPictureAt(int x, int y) { return {float(8 * x + 4) / 255.f, float(16 * y + 8) / 255.f, kPictureBlue, 1.f}; }

inline std::vector<float> ColumnPicture(int w, int h) {
    std::vector<float> p(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = ColumnPictureAt(x, y);
            for (int k = 0; k < 4; ++k) p[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(k)] = c[size_t(k)];
        }
    return p;
}

// What a host leaves in the padding of its textures: anything. Magenta to the right of
// the picture, green above it, so a read past either edge is told apart.
constexpr unsigned char kPaddingRight[4] = {250, 3, 240, 255};
constexpr unsigned char kPaddingAbove[4] = {3, 250, 30, 255};

// The column picture, w × h, in a texture of allocatedW × allocatedH whose padding holds
// the garbage colours above.
class PaddedPicture {
public:
    PaddedPicture(int w, int h, int allocatedW, int allocatedH)
        : texture_(w, h, ColumnPicture(w, h), allocatedW, allocatedH) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture_.Record().Handle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        auto fill = [](int x0, int y0, int fw, int fh, const unsigned char* rgba) {
            if (fw <= 0 || fh <= 0) return;
            std::vector<unsigned char> bytes(size_t(fw) * size_t(fh) * 4);
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = rgba[i % 4];
            glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        };
        fill(w, 0, allocatedW - w, h, kPaddingRight);
        fill(0, h, allocatedW, allocatedH - h, kPaddingAbove);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    }
    const testsupport::HostTexture& Texture() const { return texture_; }

private:
    testsupport::HostTexture texture_;
};

// Where output pixel (x, y) should have taken its colour from in the column picture.
using SourcePixel = std::function<std::pair<int, int>(int x, int y)>;

// Empty when every pixel of the w × h read-back `pixels` shows the column picture at its
// source pixel (within 8-bit rounding); otherwise how many do not, the first of them, and
// how many show the padding's colours.
inline std::string MismatchReport(const std::vector<float>& pixels, int w, int h, const SourcePixel& source) {
    int wrong = 0, padding = 0;
    std::ostringstream first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba got = PixelAt(pixels, w, x, y);
            const auto from = source(x, y);
            const Rgba want = ColumnPictureAt(from.first, from.second);
            bool same = true;
            for (int k = 0; k < 4; ++k) same = same && std::fabs(got[size_t(k)] - want[size_t(k)]) <= 0.6f / 255.f;
            if (same) continue;
            if (std::fabs(got[2] - kPictureBlue) > 20.f / 255.f) ++padding;
            if (wrong++ == 0)
                first << "pixel (" << x << ", " << y << ") shows (" << got[0] * 255.f << ", " << got[1] * 255.f << ", "
                      << got[2] * 255.f << ", " << got[3] * 255.f << ")/255, the picture's pixel (" << from.first
                      << ", " << from.second << ") is (" << want[0] * 255.f << ", " << want[1] * 255.f << ", "
                      << want[2] * 255.f << ", " << want[3] * 255.f << ")/255";
        }
    if (wrong == 0) return std::string();
    std::ostringstream out;
    out << wrong << " of " << w * h << " pixels come from the wrong place (" << padding
        << " of them carry the colour of the texture's padding); " << first.str();
    return out.str();
}

}  // namespace servicetest
