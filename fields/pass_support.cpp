/*
 * Builds pass programs either at once or across frames, binds the input textures of a draw for the
 * length of a scope, and clears targets. A program built across frames is started by the first
 * StartPassProgram call and polled by later ones, with the caller's flag remembering a failure.
 */
#include "fields/pass_support.h"

#include "ffgl/scoped_bindings.h"
#include "shaders/pass_vertex_shader.h"

namespace fields {

bool CompilePassProgram(ffglex::FFGLShader& program, const char* fragmentShader,
                        std::initializer_list<const char*> uniforms) {
    if (!program.Compile(shaders::kPassVertexShader, fragmentShader)) return false;
    for (const char* name : uniforms) program.FindUniform(name);
    return true;
}

ffglex::BuildState StartPassProgram(ffglex::FFGLShader& program, const char* fragmentShader, bool& failed) {
    if (failed) return ffglex::BuildState::kFailed;
    // A program that already has an id is not started again; the call goes on to ask Build how far
    // it has come.
    if (!program.GetGLID() && !program.StartCompile(shaders::kPassVertexShader, fragmentShader)) {
        failed = true;
        return ffglex::BuildState::kFailed;
    }
    const ffglex::BuildState state = program.Build();
    if (state == ffglex::BuildState::kFailed) failed = true;
    return state;
}

ScopedPassTextures::ScopedPassTextures(std::initializer_list<GLuint> textures) {
    for (GLuint texture : textures) {
        // Textures past the eighth are left unbound.
        if (count_ == kMaxUnits) break;
        glActiveTexture(GL_TEXTURE0 + GLenum(count_));
        glBindTexture(GL_TEXTURE_2D, texture);
        ++count_;
    }
}

ScopedPassTextures::~ScopedPassTextures() {
    // count_ holds just the units that were bound, so the destructor touches no others.
    for (int unit = count_ - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

void ClearTarget(const ffglex::FFGLFBO& target) { ClearTarget(target, 0.f, 0.f, 0.f, 0.f); }

// glClearBufferfv leaves the clear colour alone (nothing of the host's to read and put
// back), and a clear ignores the viewport.
void ClearTarget(const ffglex::FFGLFBO& target, float r, float g, float b, float a) {
    // Framebuffer 0 is the default one, so an unallocated target must not reach the clear.
    if (target.GetGLID() == 0) return;
    const GLfloat colour[4] = {r, g, b, a};
    ffglex::ScopedFBOBinding binding(target.GetGLID());
    glClearBufferfv(GL_COLOR, 0, colour);
}

}  // namespace fields
