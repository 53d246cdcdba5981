/*
 * Keeps two copies of the per-fragment GL values: a Host copy, taken from GL at first need, and a
 * Now copy of what GL holds. The setters for capabilities, scissor box, blending and mask compare
 * with the Now copy and call GL only on a difference; ToHost uses the same setters to return to
 * the Host copies. The matching Read function must therefore run before a setter, and no other
 * code may change these values behind the object, or a needed call would be skipped.
 */
#include "ffgl/frame_gl_state.h"

#include <algorithm>

namespace ffglex {
namespace {

// Head of a chain through previous_: a request made inside another becomes current, and its
// destructor makes the outer one current again, so requests must end in reverse order.
thread_local FrameGLState* tCurrent = nullptr;

bool SameMask(const GLboolean a[4], const GLboolean b[4]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

const GLboolean kAllChannels[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};

}  // namespace

// The order has to match enum Cap, whose values index this table as well as capHost_ and capNow_.
const GLenum FrameGLState::kCaps[kCapCount] = {GL_SCISSOR_TEST, GL_CULL_FACE, GL_COLOR_LOGIC_OP,
                                               GL_RASTERIZER_DISCARD};

FrameGLState::FrameGLState(Scope scope) : scope_(scope) {
    // A private state stops here: it is not made current, and its viewport, framebuffer and vertex
    // array members stay 0 without being read from GL.
    if (scope_ != Scope::kRequest) return;
    glGetIntegerv(GL_VIEWPORT, viewport_);
    std::copy(viewport_, viewport_ + 4, viewportNow_);
    GLint value = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    drawFramebufferHost_ = drawFramebufferNow_ = GLuint(value);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    vertexArray_ = GLuint(value);
    previous_ = tCurrent;
    tCurrent = this;
}

FrameGLState::~FrameGLState() {
    ToHost();
    if (scope_ != Scope::kRequest) return;
    if (drawFramebufferNow_ != drawFramebufferHost_) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebufferHost_);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    tCurrent = previous_;
}

FrameGLState* FrameGLState::Current() { return tCurrent; }

void FrameGLState::SetViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    viewportNow_[0] = x;
    viewportNow_[1] = y;
    viewportNow_[2] = GLint(width);
    viewportNow_[3] = GLint(height);
    glViewport(x, y, width, height);
}

void SetViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (FrameGLState* frame = FrameGLState::Current()) {
        frame->SetViewport(x, y, width, height);
        return;
    }
    glViewport(x, y, width, height);
}

void FrameGLState::ReadCaps() {
    if (capsRead_) return;
    for (int i = 0; i < kCapCount; ++i) capHost_[i] = capNow_[i] = glIsEnabled(kCaps[i]) != GL_FALSE;
    capsRead_ = true;
}

void FrameGLState::ReadBuffers(int count) {
    count = std::min(count, kMaxDrawBuffers);
    // Only buffers not yet read are queried: after a call with 1, a call with 4 reads 1, 2 and 3.
    // Reading buffer 0 again could store the plugin's own blending and mask as the host's.
    for (int b = buffersRead_; b < count; ++b) {
        blendHost_[b] = blendNow_[b] = glIsEnabledi(GL_BLEND, GLuint(b)) != GL_FALSE;
        glGetBooleani_v(GL_COLOR_WRITEMASK, GLuint(b), maskHost_[b]);
        std::copy(maskHost_[b], maskHost_[b] + 4, maskNow_[b]);
    }
    buffersRead_ = std::max(buffersRead_, count);
}

void FrameGLState::ReadScissorBox() {
    if (boxRead_) return;
    glGetIntegerv(GL_SCISSOR_BOX, boxHost_);
    std::copy(boxHost_, boxHost_ + 4, boxNow_);
    boxRead_ = true;
}

void FrameGLState::ReadBlendFunctions() {
    if (functionsRead_) return;
    // Slots 0 to 3 follow the argument order of glBlendFuncSeparate and 4 to 5 that of
    // glBlendEquationSeparate, which lets ToHost pass them straight through.
    const GLenum names[6] = {GL_BLEND_SRC_RGB,   GL_BLEND_DST_RGB,      GL_BLEND_SRC_ALPHA,
                             GL_BLEND_DST_ALPHA, GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA};
    for (int i = 0; i < 6; ++i) glGetIntegerv(names[i], &functionsHost_[i]);
    std::copy(functionsHost_, functionsHost_ + 6, functionsNow_);
    functionsRead_ = true;
}

void FrameGLState::SetCap(int cap, bool on) {
    if (capNow_[cap] == on) return;
    if (on)
        glEnable(kCaps[cap]);
    else
        glDisable(kCaps[cap]);
    capNow_[cap] = on;
}

void FrameGLState::SetScissorBox(const GLint box[4]) {
    if (std::equal(box, box + 4, boxNow_)) return;
    glScissor(box[0], box[1], box[2], box[3]);
    std::copy(box, box + 4, boxNow_);
}

void FrameGLState::SetBlend(int buffer, bool on) {
    if (blendNow_[buffer] == on) return;
    if (on)
        glEnablei(GL_BLEND, GLuint(buffer));
    else
        glDisablei(GL_BLEND, GLuint(buffer));
    blendNow_[buffer] = on;
}

void FrameGLState::SetMask(int buffer, const GLboolean mask[4]) {
    if (SameMask(maskNow_[buffer], mask)) return;
    glColorMaski(GLuint(buffer), mask[0], mask[1], mask[2], mask[3]);
    std::copy(mask, mask + 4, maskNow_[buffer]);
}

void FrameGLState::Offscreen(int drawBuffers) {
    ReadCaps();
    for (int i = 0; i < kCapCount; ++i) SetCap(i, false);
    ReadBuffers(drawBuffers);
    for (int b = 0; b < std::min(drawBuffers, kMaxDrawBuffers); ++b) {
        SetBlend(b, false);
        SetMask(b, kAllChannels);
    }
    offscreen_ = true;
}

void FrameGLState::ToHost() {
    if (capsRead_) {
        // A limit turns the scissor test on even when the host had it off, as a disabled test
        // would ignore the limit box.
        for (int i = 0; i < kCapCount; ++i) SetCap(i, i == kScissor && limitOn_ ? true : capHost_[i]);
    }
    if (boxRead_) SetScissorBox(limitOn_ ? limitBox_ : boxHost_);
    for (int b = 0; b < buffersRead_; ++b) {
        SetBlend(b, blendHost_[b]);
        SetMask(b, maskHost_[b]);
    }
    if (functionsRead_) {
        const GLint* h = functionsHost_;
        if (!std::equal(h, h + 4, functionsNow_))
            glBlendFuncSeparate(GLenum(h[0]), GLenum(h[1]), GLenum(h[2]), GLenum(h[3]));
        if (!std::equal(h + 4, h + 6, functionsNow_ + 4)) glBlendEquationSeparate(GLenum(h[4]), GLenum(h[5]));
        std::copy(h, h + 6, functionsNow_);
    }
    offscreen_ = false;
}

bool FrameGLState::HostScissorOn() {
    ReadCaps();
    return capHost_[kScissor];
}

const GLint* FrameGLState::HostScissorBox() {
    ReadScissorBox();
    return boxHost_;
}

void FrameGLState::LimitHostScissor(const GLint box[4]) {
    ReadCaps();
    ReadScissorBox();
    limitOn_ = true;
    std::copy(box, box + 4, limitBox_);
    // During an offscreen pass the limit is only stored, and the next ToHost applies it. Applied
    // now, it would cut the drawing into the plugin's own target.
    if (offscreen_) return;
    SetCap(kScissor, true);
    SetScissorBox(limitBox_);
}

void FrameGLState::ClearHostScissorLimit() {
    if (!limitOn_) return;
    limitOn_ = false;
    if (offscreen_) return;
    SetCap(kScissor, capHost_[kScissor]);
    SetScissorBox(boxHost_);
}

void FrameGLState::SetOffscreenScissor(const GLint* box) {
    ReadCaps();
    ReadScissorBox();
    if (!box) {
        // Without a box of its own, an offscreen pass draws unscissored, while a host-side draw
        // falls back to the limit or to the host's setting.
        SetCap(kScissor, offscreen_ ? false : (limitOn_ || capHost_[kScissor]));
        return;
    }
    SetCap(kScissor, true);
    SetScissorBox(box);
}

void FrameGLState::Blending(GLenum source, GLenum destination, GLenum equation, int drawBuffers) {
    ReadBuffers(drawBuffers);
    ReadBlendFunctions();
    // Colour and alpha share one factor pair, so the array repeats it to line up with
    // functionsNow_.
    const GLint functions[6] = {GLint(source), GLint(destination), GLint(source), GLint(destination),
                                GLint(equation), GLint(equation)};
    if (!std::equal(functions, functions + 4, functionsNow_)) glBlendFuncSeparate(source, destination, source, destination);
    if (!std::equal(functions + 4, functions + 6, functionsNow_ + 4)) glBlendEquationSeparate(equation, equation);
    std::copy(functions, functions + 6, functionsNow_);
    for (int b = 0; b < std::min(drawBuffers, kMaxDrawBuffers); ++b) SetBlend(b, true);
}

void FrameGLState::EndBlending() {
    // Goes over every buffer read so far, not just those Blending turned on; the blend function
    // stays as set until ToHost.
    for (int b = 0; b < buffersRead_; ++b) SetBlend(b, offscreen_ ? false : blendHost_[b]);
}

GLuint FrameGLState::BindDrawFramebuffer(GLuint fbo) {
    // The answer lets nested bindings unwind: binding 7 and then 9 answers 7 the second time, and
    // binding 7 again restores the outer target.
    const GLuint before = drawFramebufferNow_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    drawFramebufferNow_ = fbo;
    return before;
}

GLuint VertexArrayToRestore() {
    if (const FrameGLState* frame = FrameGLState::Current()) return frame->HostVertexArray();
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return GLuint(bound);
}

}  // namespace ffglex
