// Two triangles covering the viewport: attribute 0 is the clip-space position, attribute 1
// the texture coordinate (0, 0 at the bottom-left corner, 1, 1 at the top-right).
#pragma once

#include "platform/gl_api.h"

namespace ffglex {

class FFGLScreenQuad {
public:
    FFGLScreenQuad() = default;
    FFGLScreenQuad(const FFGLScreenQuad&) = delete;
    FFGLScreenQuad& operator=(const FFGLScreenQuad&) = delete;

    bool Initialise();
    // Draws six vertices with the bound program; leaves vertex array 0 bound.
    void Draw() const;
    void Release();
    bool IsReady() const { return vao_ != 0; }

private:
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
};

}  // namespace ffglex
