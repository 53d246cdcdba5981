// The host's GL state over one host request: read once, changed and given back without
// asking GL again.
//
// A host calls the plugin with its own state on: blending, a scissor box, a colour mask,
// culling, a viewport, its framebuffer and vertex array. The offscreen passes must overwrite
// their targets whatever the host left on; the draws into the host's framebuffer run with
// the host's state; the host gets back exactly what it had. Asking GL for a value makes the
// calling thread wait for a driver that runs GL on a worker thread (the threaded
// optimisation of desktop drivers, Mesa's glthread), and a host calls many effects per
// frame; so a FrameGLState reads each value once per request, when it is first needed, and
// from then on knows what GL holds because every change of these values in the plugin goes
// through it (ScopedOffscreenState, ScopedScissor, ScopedPassScissor, ScopedBlending,
// ScopedFBOBinding).
//
// Per-fragment state. Offscreen(n) puts the state for drawing into the plugin's own
// targets: scissor test, face culling, colour logic operation and rasterizer discard off,
// and for draw buffers 0 … n−1 blending off and every channel written. ToHost() gives the
// host's values back (with the scissor box a host-side draw asked for, see
// LimitHostScissor). Depth and stencil tests are left as the host set them: no plugin
// target has a depth or stencil buffer, and without one GL passes both tests (OpenGL 4.1
// core, 4.1.5 and 4.1.6), so they cannot change what an offscreen pass writes; the draws
// into the host's framebuffer run with them as the host set them. Blending and the colour
// mask are per draw buffer; a pass that writes more than one (the physics pass two, the
// layered debris render up to four) asks for as many, and only those are read and changed.
//
// Bindings. The host's viewport, draw framebuffer and vertex array are read when the
// request starts. Within it, ScopedFBOBinding binds the draw framebuffer only (the plugin
// reads from no framebuffer) and gives back the one bound before, which this object knows;
// the screen quad gives back the host's vertex array (every pass restores it, so it is what
// is bound whenever a pass starts). The viewport is set through SetViewport, which keeps
// what GL holds, so ScopedViewport gives back the viewport current when it opened, however
// deeply scopes nest.
//
// One FrameGLState is the current one of its thread for a whole host request
// (Scope::kRequest, made by ffglqs::Plugin::ProcessOpenGL). Outside a request (tests
// driving a pass directly, tools) each scope makes a private one (Scope::kPrivate) that
// reads what it changes when the scope starts and gives it back when it ends.
#pragma once

#include "platform/gl_api.h"

namespace ffglex {

class FrameGLState {
public:
    static constexpr int kMaxDrawBuffers = 4;
    enum class Scope { kRequest, kPrivate };

    explicit FrameGLState(Scope scope);
    // Gives the host its per-fragment values, draw framebuffer and viewport back.
    ~FrameGLState();
    FrameGLState(const FrameGLState&) = delete;
    FrameGLState& operator=(const FrameGLState&) = delete;

    // The state of this thread's current host request, or null outside one.
    static FrameGLState* Current();

    // --- Per-fragment state ---
    // The state for drawing into the plugin's targets, for draw buffers 0 … drawBuffers−1.
    void Offscreen(int drawBuffers);
    // The host's values (with the scissor limit of a host-side draw, if one is set).
    void ToHost();
    bool IsOffscreen() const { return offscreen_; }

    // The host's scissor test and box.
    bool HostScissorOn();
    const GLint* HostScissorBox();
    // Host-side draws reach only `box` (the caller cuts it to the host's box) until
    // ClearHostScissorLimit; applied now when the state is the host's.
    void LimitHostScissor(const GLint box[4]);
    void ClearHostScissorLimit();
    // An offscreen pass's own scissor box, or (null) the scissor test off again.
    void SetOffscreenScissor(const GLint* box);

    // Blending into the plugin's targets: on for draw buffers 0 … drawBuffers−1 with one
    // function and equation; EndBlending turns it off again (the host's function and
    // equation come back with ToHost).
    void Blending(GLenum source, GLenum destination, GLenum equation, int drawBuffers);
    void EndBlending();

    // --- Bindings (read when a request starts; not in a private state) ---
    const GLint* HostViewport() const { return viewport_; }
    // The viewport GL holds now (set through SetViewport since the request started).
    const GLint* Viewport() const { return viewportNow_; }
    void SetViewport(GLint x, GLint y, GLsizei width, GLsizei height);
    GLuint HostVertexArray() const { return vertexArray_; }
    // Binds `fbo` as draw framebuffer; answers the one bound before.
    GLuint BindDrawFramebuffer(GLuint fbo);

private:
    enum Cap { kScissor, kCull, kLogicOp, kDiscard, kCapCount };
    static const GLenum kCaps[kCapCount];

    void ReadCaps();
    void ReadBuffers(int count);
    void ReadScissorBox();
    void ReadBlendFunctions();
    void SetCap(int cap, bool on);
    void SetScissorBox(const GLint box[4]);
    void SetBlend(int buffer, bool on);
    void SetMask(int buffer, const GLboolean mask[4]);

    Scope scope_;
    FrameGLState* previous_ = nullptr;
    bool offscreen_ = false;

    bool capsRead_ = false;
    bool capHost_[kCapCount] = {};
    bool capNow_[kCapCount] = {};

    int buffersRead_ = 0;
    bool blendHost_[kMaxDrawBuffers] = {};
    bool blendNow_[kMaxDrawBuffers] = {};
    GLboolean maskHost_[kMaxDrawBuffers][4] = {};
    GLboolean maskNow_[kMaxDrawBuffers][4] = {};

    bool boxRead_ = false;
    GLint boxHost_[4] = {};
    GLint boxNow_[4] = {};
    bool limitOn_ = false;
    GLint limitBox_[4] = {};

    bool functionsRead_ = false;
    GLint functionsHost_[6] = {};  // source rgb, destination rgb, source alpha, destination alpha, equations
    GLint functionsNow_[6] = {};

    GLint viewport_[4] = {};
    GLint viewportNow_[4] = {};
    GLuint drawFramebufferHost_ = 0;
    GLuint drawFramebufferNow_ = 0;
    GLuint vertexArray_ = 0;
};

// Sets GL's viewport; within a request through the request's state, which then knows it.
// Every viewport the plugin sets goes through here.
void SetViewport(GLint x, GLint y, GLsizei width, GLsizei height);

// The vertex array to bind again after a draw with one's own: the host's in a request,
// otherwise the one GL reports bound now.
GLuint VertexArrayToRestore();

}  // namespace ffglex
