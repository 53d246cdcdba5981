// How much of the debris render work changes the picture: for one drawn frame of an
// instance, the (pixel, piece) pairs the render pass visits, the pairs that pass the
// reach test (the shape, lighting and depth work of the faithful pass is paid for each),
// and the pairs whose final coverage m exceeds 0.001 (the pairs that change the picture).
//
// The counts come from instrumented copies of the plugin's render programs, built and run
// here only: the plugin's own programs carry no counters. Each copy draws the frame's
// pieces into a float target, one texel per output pixel holding that pixel's counts, which
// is read back and summed.
#pragma once

#include "debris/debris_binned_render.h"
#include "debris/debris_layered_render.h"
#include "ffgl/fbo.h"
#include "ffgl/screen_quad.h"

#include <cstdint>
#include <functional>
#include <vector>

class FXBase;

namespace bench {

struct PairCounts {
    double visited = 0.0;  // pairs the binned pass's loop walks (its tile's set)
    double reached = 0.0;  // pairs that pass the reach test: the faithful pass shades these
    double visible = 0.0;  // pairs whose final coverage exceeds 0.001
    double shaded = 0.0;   // pairs the instance's render path shaded (reached for the binned pass)
    bool layered = false;  // the instance drew with the layered pass
    bool ok = false;       // false when the counting programs could not be run
};

class DebrisWorkCounter {
public:
    // Counts the frame the instance drew last (its debris state, atlas and picture), at
    // the output size width × height. `row` is the material row of that frame.
    PairCounts Count(const FXBase& fx, int row, int width, int height);
    void Release();

private:
    bool Prepare(int width, int height);

    // Draws into the counts target at width × height under the offscreen state and reads it
    // back; false when `draw` drew nothing.
    bool DrawCounts(int width, int height, const std::function<bool(const GLint* drawn)>& draw,
                    std::vector<float>& texels);
    bool CountLayered(const debris::RenderInputs& in, int row, int width, int height, double& shaded);

    debris::BinnedRenderPass binned_;  // builds the instrumented row programs
    debris::LayeredRenderPass layered_;  // builds the instrumented piece programs
    ffglex::FFGLScreenQuad quad_;
    ffglex::FFGLFBO counts_;  // RGBA32F at the output size
    bool failed_ = false;
};

}  // namespace bench
