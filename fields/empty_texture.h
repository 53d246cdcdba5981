// A 1 × 1 transparent-black texture, for sampler units whose picture is missing.
//
// A sampler always reads some texture: when a service's target does not exist this frame
// (its allocation failed, or it has not run yet), whatever the host left bound on that
// unit would be read instead, and a host's picture must never reach an effect's input.
// Binding this texture there makes a missing picture read as empty.
#pragma once

#include "platform/gl_api.h"

namespace fields {

class EmptyTexture {
public:
    EmptyTexture() = default;
    EmptyTexture(const EmptyTexture&) = delete;
    EmptyTexture& operator=(const EmptyTexture&) = delete;

    // The texture, made on first use; 0 when it cannot be made.
    GLuint Get();
    void Release();

private:
    GLuint texture_ = 0;
};

}  // namespace fields
