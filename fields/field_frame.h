// What the analysis-field passes of one frame share: the picture they read, its texture
// extent, the field size and the quad they draw with.
#pragma once

#include "platform/gl_api.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace fields {

struct FieldFrame {
    // The frame's input picture: the host's input texture, or the newest stabilised input
    // once the edge stabilisation has run in this frame.
    GLuint inputTexture = 0;
    // Visible part of that texture in its own coordinates (visible / allocated size); the
    // passes read the picture at uv × maxUV.
    float maxUV[2] = {1.0f, 1.0f};
    // Field size in texels (480 × fieldHeight in the plugin). Every field target must have
    // been allocated at exactly this size; fieldTexel is derived from it.
    int width = 0;
    int height = 0;
    // The plugin's screen quad; never null when a pass runs.
    const ffglex::FFGLScreenQuad* quad = nullptr;
};

}  // namespace fields
