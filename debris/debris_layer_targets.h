// The float layers the layered debris render draws its pieces into before it composites
// them with the picture: one framebuffer with up to four RGBA16F colour textures over a
// band of the output's rows (0 the front layer, 1 the back layer, 2 the glow behind, 3 the
// glow in front), and a strip target over the output's bottom rows for the floor shadow.
//
// A material whose pieces are all emissive (they go to the glow layers only) needs no front
// and back layer; one without emissive pieces needs no glow layers: the layers a material
// does not use are not made. The object does no GL work in its constructor or destructor;
// Release deletes what it holds.
#pragma once

#include "ffgl/fbo.h"
#include "platform/gl_api.h"

namespace debris {

struct LayerSet {
    bool body = true;   // front and back layers
    bool glow = false;  // glow layers
    bool operator==(const LayerSet& o) const { return body == o.body && glow == o.glow; }
};

class LayerTargets {
public:
    LayerTargets() = default;
    LayerTargets(const LayerTargets&) = delete;
    LayerTargets& operator=(const LayerTargets&) = delete;

    static constexpr int kLayers = 4;
    static constexpr int kFront = 0, kBack = 1, kGlowBack = 2, kGlowFront = 3;

    // Makes (or keeps) the layers of `set` at width × height (a band's rows) and the shadow
    // strip of `stripRows` rows. False, with nothing held, when a texture or framebuffer cannot be
    // made. Leaves the framebuffer and texture bindings as they were.
    bool Ensure(int width, int height, LayerSet set, int stripRows);
    void Release();

    GLuint Framebuffer() const { return fbo_; }
    // 0 for a layer the set does not use.
    GLuint Texture(int layer) const { return layer >= 0 && layer < kLayers ? textures_[layer] : 0; }
    const ffglex::FFGLFBO& Strip() const { return strip_; }
    LayerSet Set() const { return set_; }
    // The draw buffers the layers of a set take: 0 and 1 for the body layers, up to 3 with
    // the glow layers.
    static int DrawBuffers(LayerSet set) { return set.glow ? kLayers : 2; }

    // With the layer framebuffer bound: directs fragment outputs 0 … 3 to the layers that
    // exist (GL_NONE for the others), then clears them to (0, 0, 0, 0).
    void SelectAndClear() const;

private:
    GLuint fbo_ = 0;
    GLuint textures_[kLayers] = {0, 0, 0, 0};
    int width_ = 0;
    int height_ = 0;
    LayerSet set_;
    ffglex::FFGLFBO strip_;  // R16F, width × stripRows: the floor shadow
};

}  // namespace debris
