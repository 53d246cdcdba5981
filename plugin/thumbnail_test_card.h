// The built-in test card the thumbnail shows graded: colour bars over a hue sweep over a
// grey ramp from black to white, so the cool shadows, the warm highlights and the
// saturation of the grade all show at a glance. Opaque, drawn on the CPU.
#pragma once

#include <array>

namespace plugin {

constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 90;

// Premultiplied RGBA of the card's pixel (x, y), y counted from the top row.
std::array<float, 4> TestCardPixel(int x, int y, int width, int height);

}  // namespace plugin
