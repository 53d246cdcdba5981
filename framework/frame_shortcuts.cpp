// Work the frame may leave out because nothing would see it. Each shortcut keeps the
// output bytes as they are; UseFaithfulPathsForTesting turns them all off.
#include "framework/fx_base.h"

namespace {
constexpr GLenum kColorLogicOp = 0x0BF2;  // GL_COLOR_LOGIC_OP
}

bool FXBase::ClearBeforeFullDraw() const {
    return faithfulPaths || glIsEnabled(GL_BLEND) || glIsEnabled(kColorLogicOp);
}
