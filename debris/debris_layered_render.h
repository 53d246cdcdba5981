// The debris render pass at a cost in proportion to the pixels the pieces can cover.
//
// Instead of walking pieces per pixel, the pass rasterises them: each living piece is one
// octagon around the pixels where its coverage can exceed the render formula's cut, drawn
// in index order into float layers at the output size (front and back with premultiplied
// "over" blending, glow adding, the floor shadow keeping the maximum in a strip over the
// bottom rows), whose fragment shader is the faithful pass's own text for one piece. One
// composite pass then brings the picture and the layers into the host's framebuffer with
// the faithful pass's last steps. GL blends in primitive order, so each layer stacks the
// pieces in the loop's order.
//
// The layers hold half floats and each piece's pixel is the fragment's own position rather
// than the screen quad's interpolated one, so the output may differ from the faithful pass
// in the last bit of a channel; the tests hold it within 1/255.
#pragma once

#include "debris/debris_layer_targets.h"
#include "debris/debris_render_pass.h"
#include "ffgl/shader.h"

#include <functional>
#include <string>

namespace debris {

class LayeredRenderPass {
public:
    // Starts the shadow program, the row's piece program and the composite program of the
    // row's layers without waiting for them; kReady once all are built. A program that
    // fails leaves the row (or every row, for the shadow program) to another pass.
    ffglex::BuildState Start(int rowIndex);
    // Start, then waits for the programs (tests and measurements).
    bool Compile(int rowIndex);

    // Draws into the bound draw framebuffer over `viewport` (x, y, w, h), which must be the
    // current viewport. False (nothing drawn) when the row's programs are not built yet or
    // failed, or the layers cannot be made. The offscreen work runs under the offscreen
    // state; the composite draws with the host's state. Leaves no program bound, every
    // texture unit it used unbound and unit 0 active.
    bool Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex, const GLint* viewport);

    void Release();

    // The layers of the last Run (for measurements).
    const LayerTargets& Layers() const { return layers_; }

    // For measuring programs outside the plugin (the benchmark's instrumented copies): each
    // piece program this object builds from now on is made from `transform` applied to its
    // fragment text, and every layer is made whatever the material. An empty answer counts
    // as a failure to build.
    void TransformPieceText(std::function<std::string(const std::string&)> transform) {
        transform_ = std::move(transform);
    }

private:
    struct Program {
        ffglex::FFGLShader shader;
        bool failed = false;
    };
    ffglex::BuildState StartProgram(Program& program, const std::string& vertex, const std::string& fragment);
    Program& CompositeFor(LayerSet set);
    LayerSet LayersFor(int rowIndex) const;
    bool EnsureVertexArray();

    Program pieces_[kMaterialRows];
    Program shadow_;
    Program composites_[3];  // body only, glow only, both
    LayerTargets layers_;
    GLuint vertexArray_ = 0;  // empty: the vertex shaders make their corners from the vertex index
    std::function<std::string(const std::string&)> transform_;
};

}  // namespace debris
