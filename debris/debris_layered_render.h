// The debris render pass at a cost in proportion to the pixels the pieces can cover.
//
// Instead of walking pieces per pixel, the pass rasterises them. A bounds pass finds for
// each living piece one polygon around the pixels where its coverage can exceed the render
// formula's cut, and a corners pass places the polygon's corners. The pieces' octagons are drawn in index order into float layers (front and
// back with premultiplied "over" blending, glow adding), whose fragment shader is the
// faithful pass's own text for one piece; the floor shadow keeps the maximum in a strip
// over the bottom rows. A composite pass brings the picture and the layers into the host's
// framebuffer with the faithful pass's last steps. GL blends in primitive order, so each
// layer stacks the pieces in the loop's order.
//
// The layers cover a band of rows at a time (the output is drawn band by band: the layers
// are cleared, the pieces drawn, the band composited), so they stay small enough to be
// read from the cache rather than from memory, whatever the output's size. The piece draw
// of each band only fetches the corners placed once for the frame. The composite
// draws the whole screen quad, limited to the band by the scissor box within the host's
// own, so the picture is sampled at exactly the faithful pass's positions.
//
// The layers hold half floats and each piece's pixel is the fragment's own position rather
// than the screen quad's interpolated one, so the output may differ from the faithful pass
// in the last bit of a channel; the tests hold it within 1/255.
#pragma once

#include "debris/debris_layer_targets.h"
#include "debris/debris_render_pass.h"
#include "ffgl/fbo.h"
#include "ffgl/shader.h"

#include <functional>
#include <string>

namespace debris {

class LayeredRenderPass {
public:
    // Starts the programs a material row needs without waiting for them; kReady once all
    // are built. A program that fails leaves the row (or every row, for one they share) to
    // another pass.
    ffglex::BuildState Start(int rowIndex);
    // Start, then waits for the programs (tests and measurements).
    bool Compile(int rowIndex);

    // Draws into the bound draw framebuffer over `viewport` (x, y, w, h), which must be the
    // current viewport. False (nothing drawn) when the row's programs are not built yet or
    // failed, or the targets cannot be made. The offscreen work runs under the offscreen
    // state; the composite draws with the host's state, its scissor box cut to each band.
    // Leaves no program bound, every texture unit it used unbound and unit 0 active.
    bool Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex, const GLint* viewport);

    void Release();

    // For measuring programs outside the plugin (the benchmark's instrumented copies): the
    // piece and composite programs this object builds from now on are made from the
    // transforms applied to their fragment texts, and every layer is made whatever the
    // material. An empty answer counts as a failure to build.
    void TransformTexts(std::function<std::string(const std::string&)> piece,
                        std::function<std::string(const std::string&)> composite) {
        pieceTransform_ = std::move(piece);
        compositeTransform_ = std::move(composite);
    }

private:
    struct Program {
        ffglex::FFGLShader shader;
        bool failed = false;
    };
    ffglex::BuildState StartProgram(Program& program, const std::string& vertex, const std::string& fragment);
    Program& CompositeFor(LayerSet set, bool floorStrip);
    LayerSet LayersFor(int rowIndex) const;
    bool EnsureTargets(int width, int bandRows, LayerSet set, int stripRows);
    void DrawBounds(const ffglex::FFGLScreenQuad& quad, int rowIndex, const RenderInputs& inputs, int width,
                    int height);
    void DrawShadow(const RenderInputs& inputs, int width, int height, int stripRows);
    void DrawBand(int rowIndex, const RenderInputs& inputs, int width, int height, int bandStart);

    Program bounds_[kMaterialRows];
    Program pieces_[kMaterialRows];
    Program corners_;
    Program shadow_;
    Program composites_[6];  // body only, glow only, both; each with and without the floor strip
    LayerTargets layers_;
    ffglex::FFGLFBO boundsTarget_;   // 96 × 6 RGBA32F: each piece's polygon
    ffglex::FFGLFBO cornersTarget_;  // 48 × 96 RGBA32F: its corners in clip space
    GLuint vertexArray_ = 0;  // empty: the vertex shaders make their corners from the vertex index
    std::function<std::string(const std::string&)> pieceTransform_;
    std::function<std::string(const std::string&)> compositeTransform_;
};

}  // namespace debris
