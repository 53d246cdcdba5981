// The render pass a frame draws its debris with, short of the faithful one: the layered
// pass (pieces rasterised into float layers, then composited), or the binned pass (a
// per-pixel walk over the pieces listed for the pixel's tile) for a material whose layered
// programs cannot be built or when the layers cannot be made.
#pragma once

#include "debris/debris_binned_render.h"
#include "debris/debris_layered_render.h"

namespace debris {

class FastRenderPass {
public:
    // Starts the programs of a material row without waiting; kReady once the row can be
    // drawn. kFailed when neither pass can draw it (the faithful pass is then the one).
    ffglex::BuildState Start(int rowIndex);
    // Whether the last Start found the row ready.
    bool IsReady() const { return ready_; }

    // Draws with the layered pass, or the binned one when the layered pass cannot; false
    // when neither drew (see the passes' Run).
    bool Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex, const GLint* viewport);

    void Release();

    // For tests: draw with the binned pass only.
    void UseBinnedOnlyForTesting(bool on) { binnedOnly_ = on; }
    bool BinnedReady() const { return binned_.IsReady(); }
    bool LayeredUsedLast() const { return layeredUsed_; }

private:
    LayeredRenderPass layered_;
    BinnedRenderPass binned_;
    bool binnedOnly_ = false;
    bool ready_ = false;
    bool layeredUsed_ = false;
};

}  // namespace debris
