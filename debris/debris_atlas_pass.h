// The debris atlas pass: keeps a small picture of every piece. It runs after the
// simulation, reading the state just written, so a piece has its tile in the frame of
// its birth.
#pragma once

#include "debris/debris_state.h"
#include "ffgl/shader.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace debris {

class AtlasPass {
public:
    // Compiles the atlas program. False on failure (the object is then empty).
    bool Compile();
    bool IsReady() const { return program_.IsReady(); }
    // Starts the program without waiting for it (or reports on the one started).
    ffglex::BuildState Start();

    // Writes the atlas member that is not current from the current one, the picture and
    // the state members that are not current (those the simulation wrote this frame).
    // Restores the viewport and framebuffer bindings, leaves no program bound and every
    // unit it used unbound with unit 0 active.
    void Run(const ffglex::FFGLScreenQuad& quad, const StateTargets& state, GLuint picture, float aspect);

    void Release() { program_.FreeGLResources(); }

private:
    ffglex::FFGLShader program_;
};

}  // namespace debris
