// Work the frame may leave out because nothing would see it. Each shortcut keeps the
// output bytes as they are; UseFaithfulPathsForTesting turns them all off.
#include "framework/fx_base.h"

#include "debris/material_table.h"

namespace {
constexpr GLenum kColorLogicOp = 0x0BF2;  // GL_COLOR_LOGIC_OP
}

bool FXBase::MotionFieldRead() const {
    if (faithfulPaths || effectReadsMotion) return true;
    // The debris spawns where the motion trail is; the same test as the main stage's.
    return debris::MaterialRowFor(ParamOr("Material", 0.f), autoMaterial) >= 0 && ParamOr("Debris", 0.f) > 0.001f;
}

bool FXBase::ClearBeforeFullDraw() const {
    return faithfulPaths || glIsEnabled(GL_BLEND) || glIsEnabled(kColorLogicOp);
}
