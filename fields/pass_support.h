// Small pieces every field pass uses: compiling a pass program, binding its input textures
// for one draw, and clearing a target.
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/shader.h"
#include "platform/gl_api.h"

#include <initializer_list>

namespace fields {

// Compiles `fragmentShader` with the common pass vertex shader and looks up every name in
// `uniforms` once, so that later per-frame Set calls find them without allocating.
bool CompilePassProgram(ffglex::FFGLShader& program, const char* fragmentShader,
                        std::initializer_list<const char*> uniforms);

// The state of `program` after starting it (when it is empty and has not failed) or
// looking at it: a pass that the frame can do without starts its program with this and
// runs once it answers kReady. `failed` is set on a failure and stops further starts.
ffglex::BuildState StartPassProgram(ffglex::FFGLShader& program, const char* fragmentShader, bool& failed);

// Binds textures[i] to texture unit i for one draw. On scope exit every unit it bound is
// unbound again and unit 0 is left active.
class ScopedPassTextures {
public:
    ScopedPassTextures(std::initializer_list<GLuint> textures);
    ~ScopedPassTextures();
    ScopedPassTextures(const ScopedPassTextures&) = delete;
    ScopedPassTextures& operator=(const ScopedPassTextures&) = delete;

private:
    static constexpr int kMaxUnits = 8;
    int count_ = 0;
};

// Clears a target to (0, 0, 0, 0), or to the colour given, within the scissor box and
// colour mask in effect (use it inside a ScopedOffscreenState). The framebuffer bindings
// are restored afterwards; the viewport and the clear colour are not changed.
void ClearTarget(const ffglex::FFGLFBO& target);
void ClearTarget(const ffglex::FFGLFBO& target, float r, float g, float b, float a);

}  // namespace fields
