// The debris render pass at a cost in proportion to the pieces near each pixel.
//
// A small binning pass first lists, for every 16 × 16-pixel tile of the output, the
// pieces whose reach can touch a pixel of the tile (and, in the floor strip, every piece
// low enough to cast a contact shadow), as a 96-bit set. The render program is the
// faithful one with its walk over all 96 pieces replaced by a walk over the tile's set in
// increasing order; the faithful test of each piece still decides per pixel. The binning
// is conservative (a pixel's margin and a small relative margin on the reach), so every
// piece the faithful pass would draw at a pixel is visited there, in the same order, with
// the same arithmetic: the output is the same.
#pragma once

#include "debris/debris_render_pass.h"
#include "ffgl/fbo.h"

#include <functional>
#include <string>

namespace debris {

// The binning program's fragment text; empty when it cannot be put together.
const std::string& BinningFragmentText();

class BinnedRenderPass {
public:
    // Compiles the binning program; false when it cannot be made (the faithful pass is then
    // the one to use). The render program of each material row is compiled on the first
    // frame that needs it; a row whose program fails is left to the faithful pass until
    // Release.
    bool Compile();
    bool IsReady() const { return binProgram_.IsReady(); }
    // Starts the binning program and the render program of a material row without waiting
    // for them; kReady once both are built. A failure of the binning program releases the
    // pass; a failure of the row's program leaves that row to the faithful pass.
    ffglex::BuildState Start(int rowIndex);

    // Bins, then draws into the bound draw framebuffer over `viewport` (x, y, w, h), which
    // must be the current viewport. False (nothing drawn) when the bin target or the
    // material row's program cannot be made or is still being built (it is started then).
    bool Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex, const GLint* viewport);

    void Release();

    // For measuring programs outside the plugin (the benchmark's instrumented copies):
    // each row program this object builds from now on is made from `transform` applied
    // to its render text. An empty answer counts as a failure to build.
    void TransformRenderText(std::function<std::string(const std::string&)> transform) {
        transform_ = std::move(transform);
    }

private:
    bool EnsureBins(int tilesX, int tilesY);
    ffglex::FFGLShader* RowProgram(int rowIndex);
    ffglex::BuildState StartRow(int rowIndex);

    ffglex::FFGLShader binProgram_;
    ffglex::FFGLShader renderPrograms_[kMaterialRows];
    bool rowFailed_[kMaterialRows] = {};
    ffglex::FFGLFBO bins_;  // RGBA32UI, one texel per tile
    std::function<std::string(const std::string&)> transform_;
};

}  // namespace debris
