// A keyed subject as a host's keyer hands it over: a lit disc with a soft alpha edge on a
// transparent background, moving across the picture from frame to frame; and a check that
// an output picture is valid premultiplied colour.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// width × height premultiplied RGBA floats, bottom row first. The disc (radius a third of
// the height) is opaque inside and fades to transparent over a ring of 4 pixels, so the
// edge has every alpha from 1 to 0 (0.5 … 0.7 included). Its centre moves 2 pixels to the
// right per frame and it carries a left-to-right and bottom-to-top colour ramp, so a
// mirrored picture differs. present false gives the empty (fully transparent) picture.
std::vector<float> KeyedSubject(int width, int height, int frame, bool present = true);

// Empty when every pixel is finite, within 0 … 1 and has no colour channel above its
// alpha (within `tolerance`); otherwise a description of the first bad pixel and the count.
std::string InvalidPremultiplied(const std::vector<float>& rgba, int width, float tolerance = 0.5f / 255.f);

}  // namespace testsupport
