/*
 * Tries the layered pass first and turns to the binned pass when that one cannot do the work, both
 * when starting programs and when drawing.
 */
#include "debris/debris_fast_render.h"

namespace debris {

ffglex::BuildState FastRenderPass::Start(int rowIndex) {
    ffglex::BuildState state = binnedOnly_ ? ffglex::BuildState::kFailed : layered_.Start(rowIndex);
    // Only a failure leads to the binned pass; a layered program still being built is reported as
    // pending.
    if (state == ffglex::BuildState::kFailed) state = binned_.Start(rowIndex);
    ready_ = state == ffglex::BuildState::kReady;
    return state;
}

bool FastRenderPass::Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex,
                         const GLint* viewport) {
    // Cleared again by each Run that falls through to the binned pass.
    layeredUsed_ = !binnedOnly_ && layered_.Run(quad, inputs, rowIndex, viewport);
    if (layeredUsed_) return true;
    // The binned programs are started only once the layered pass could not draw.
    return binned_.Start(rowIndex) == ffglex::BuildState::kReady && binned_.Run(quad, inputs, rowIndex, viewport);
}

void FastRenderPass::Release() {
    layered_.Release();
    binned_.Release();
    ready_ = false;
    layeredUsed_ = false;
}

}  // namespace debris
