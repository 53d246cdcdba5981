// The inertia low-pass (`inertiaField`, RGBA16F): the spring displacement of the physics
// field averaged over the nine taps of kInertiaFS, once per frame at field resolution,
// for outputs so large that taking the taps per output pixel would cost too much.
//
// Owned by PhysicsField, which compiles, allocates and runs it (RunInertiaFilter).
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/shader.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace fields {

class InertiaFilter {
public:
    bool Compile();
    bool IsCompiled() const { return program_.IsReady(); }

    // Releases and makes the target (RGBA16F, w × h, not cleared).
    bool Allocate(int width, int height);
    bool HasTarget() const { return target_.GetGLID() != 0; }

    // Filters the displacement (ba) of physTex into the target at its size. aspYX: output
    // height / width, so the taps form a circle on screen. False without target or program.
    bool Run(const ffglex::FFGLScreenQuad& quad, GLuint physTex, float aspYX);

    GLuint Texture() const { return target_.GetTextureID(); }

    void ReleaseTarget() { target_.Release(); }
    void Release();

private:
    ffglex::FFGLShader program_;
    ffglex::FFGLFBO target_;
};

}  // namespace fields
