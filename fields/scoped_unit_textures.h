// Binds textures to chosen texture units for one draw. On scope exit every unit it bound
// is unbound again and unit 0 is left active.
#pragma once

#include "platform/gl_api.h"

namespace fields {

class ScopedUnitTextures {
public:
    ScopedUnitTextures() = default;
    ~ScopedUnitTextures() {
        for (int i = count_ - 1; i >= 0; --i) {
            glActiveTexture(GL_TEXTURE0 + units_[i]);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    ScopedUnitTextures(const ScopedUnitTextures&) = delete;
    ScopedUnitTextures& operator=(const ScopedUnitTextures&) = delete;

    // Binds texture on unit; a texture name of 0 binds nothing.
    void Bind(GLuint unit, GLuint texture) {
        if (texture == 0 || count_ == kMaxUnits) return;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        units_[count_++] = unit;
    }

private:
    static constexpr int kMaxUnits = 16;
    GLuint units_[kMaxUnits] = {};
    int count_ = 0;
};

}  // namespace fields
