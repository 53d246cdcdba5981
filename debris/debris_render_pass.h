// The debris render pass: draws the main-pass picture with the living debris pieces into
// the bound framebuffer.
//
// For every output pixel the pass walks the 96 pieces in increasing order, shapes, lights
// and depth-sorts them into a layer behind the picture and one in front of it, and
// composites both with the picture. It computes the whole output colour (no fixed-function
// blending) and always writes valid premultiplied colour. The picture is sampled
// bilinearly, so the pass also scales it from the render size up to the viewport.
//
// This is the faithful form: every pixel visits every piece. Keep it renderable as it is,
// so that faster forms can be compared with its output.
#pragma once

#include "debris/material_table.h"
#include "ffgl/shader.h"

namespace ffglex {
class FFGLScreenQuad;
}

namespace debris {

struct RenderInputs {
    GLuint picture = 0;          // `fxTex`: the main-pass picture, premultiplied
    GLuint atlas = 0;            // `atlasTex`: the atlas member written this frame
    GLuint state[4] = {0, 0, 0, 0};  // `s0Tex` … `s3Tex`: the state written this frame, 96 × 1 RGBA32F
    float aspect = 1.7778f;      // width / height of the debris frame
    float ptime = 0.f;           // the debris clock, seconds
    float lastDt = 1.f / 60.f;   // the frame interval, seconds
};

// The program divides by the aspect and scales every time by the clock; a value that is
// not a finite positive number (or a finite clock) would spread NaN over the whole frame.
// These give the pipeline's 16:9 default and 0 instead.
float UsableAspect(float aspect);
float UsableTime(float seconds);

// The inputs both render programs share, for the bound `program`: the picture, atlas and
// state samplers on units 0 … 5 and the frame's aspect, clock and interval.
void SetFrameUniforms(ffglex::FFGLShader& program, const RenderInputs& inputs);

class RenderPass {
public:
    // Compiles and links the render program unless it exists. False on failure (the
    // object is then empty). Tests may pass a text of their own.
    bool Compile(const char* text = nullptr);
    bool IsReady() const { return program_.IsReady(); }
    // Starts the program without waiting for it (or reports on the one started).
    ffglex::BuildState Start(const char* text = nullptr);

    // Draws into the bound draw framebuffer over `viewport` (x, y, w, h), which must be the
    // current viewport; without one, the host's viewport of the current request, or outside
    // a request the one GL holds. Leaves no program bound, every texture unit it used
    // unbound and unit 0 active; changes nothing else. Does nothing without a compiled
    // program or with an empty viewport. An aspect that is not a finite positive number is
    // taken as 1.7778, a clock or interval that is not finite and non-negative as 0.
    void Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, const MaterialRow& row,
             const GLint* viewport = nullptr);

    void Release() { program_.FreeGLResources(); }

private:
    ffglex::FFGLShader program_;
};

}  // namespace debris
