#include "ffgl/screen_quad.h"

#include "ffgl/frame_gl_state.h"

namespace ffglex {
namespace {

// x, y, z, w, u, v per vertex.
const float kQuad[6][6] = {
    {-1.f, -1.f, 0.f, 1.f, 0.f, 0.f}, {1.f, -1.f, 0.f, 1.f, 1.f, 0.f}, {1.f, 1.f, 0.f, 1.f, 1.f, 1.f},
    {-1.f, -1.f, 0.f, 1.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 1.f, 1.f, 1.f},  {-1.f, 1.f, 0.f, 1.f, 0.f, 1.f},
};

}  // namespace

bool FFGLScreenQuad::Initialise() {
    if (vao_) return true;
    // Errors the host left pending are not ours; drain them so the check below sees only
    // what these calls raise.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previousBuffer = 0, previousArray = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(GLuint(previousArray));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousBuffer));
    if (glGetError() != GL_NO_ERROR) {
        Release();
        return false;
    }
    return true;
}

void FFGLScreenQuad::Draw() const {
    if (!vao_) return;
    // Compositing hosts may keep a vertex array of their own bound across our call.
    const GLuint previousArray = VertexArrayToRestore();
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(previousArray);
}

void FFGLScreenQuad::Release() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = vbo_ = 0;
}

}  // namespace ffglex
