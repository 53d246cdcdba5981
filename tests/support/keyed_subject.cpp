/*
 * Draws a synthetic keyed picture from a formula of position and frame number, so equal arguments
 * give equal pixels, and separately scans a picture for values that premultiplied colour cannot
 * have.
 */
#include "tests/support/keyed_subject.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace testsupport {

std::vector<float> KeyedSubject(int width, int height, int frame, bool present) {
    std::vector<float> p(size_t(width) * size_t(height) * 4, 0.f);
    if (!present) return p;
    const float radius = float(height) / 3.f;
    const float ring = 4.f;
    // The shift wraps: at width 64 the centre starts at x = 16 and is back there at frame 33.
    const float cx = float(width) * 0.25f + 2.f * float(frame % (width / 2 + 1));
    const float cy = float(height) * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // With height 48 the radius is 16, so a pixel centre at distance 18 gets (16 + 4 - 18)
            // / 4 = 0.5.
            const float a = std::clamp((radius + ring - d) / ring, 0.f, 1.f);
            const float r = 0.3f + 0.6f * float(x) / float(width);
            const float g = 0.8f - 0.5f * float(y) / float(height);
            // Blue steps through three levels by column, and the pattern shifts by one column per
            // frame.
            const float b = 0.45f + 0.1f * float((x + frame) % 3);
            float* px = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
            px[0] = r * a;
            px[1] = g * a;
            px[2] = b * a;
            px[3] = a;
        }
    return p;
}

std::string InvalidPremultiplied(const std::vector<float>& rgba, int width, float tolerance) {
    std::ostringstream first;
    size_t bad = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const float* px = &rgba[i];
        bool ok = true;
        for (int c = 0; c < 4; ++c) ok = ok && std::isfinite(px[c]) && px[c] >= -tolerance && px[c] <= 1.f + tolerance;
        // Skipped once a channel has failed, so this cannot turn a bad pixel good again.
        for (int c = 0; c < 3 && ok; ++c) ok = px[c] <= px[3] + tolerance;
        if (ok) continue;
        if (bad++ == 0) {
            const size_t pixel = i / 4;
            first << "pixel (" << pixel % size_t(width) << ", " << pixel / size_t(width) << ") = (" << px[0] << ", "
                  << px[1] << ", " << px[2] << ", " << px[3] << ")";
        }
    }
    if (bad == 0) return {};
    return std::to_string(bad) + " invalid pixels, first " + first.str();
}

}  // namespace testsupport
