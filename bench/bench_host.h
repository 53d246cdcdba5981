// The host side of the benchmark: plugin instances driven through plugMain exactly as a
// host drives them (the plugin code is linked into the benchmark, so the per-stage pass
// timers of the same process can be read), and the GL surfaces a host owns: the input
// texture and the framebuffer the plugin draws into.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "platform/gl_api.h"

#include <string>
#include <utility>
#include <vector>

class FXBase;

namespace bench {

// One parameter setting by name, the value as the host sends it (an option's index).
using Setting = std::pair<std::string, float>;

class Instance {
public:
    // FF_INSTANTIATE_GL at width × height in the current context; Ok() is false on failure.
    Instance(int width, int height);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool Ok() const { return id_ != nullptr; }
    FFInstanceID Id() const { return id_; }
    // False when a name is unknown or the value is refused.
    bool Set(const std::vector<Setting>& settings);
    bool Set(const std::string& name, float value);
    void SetTime(double seconds);
    // Holds the instance to the frame's long way (no shortcuts), for before/after figures.
    void UseFaithfulPaths();
    void UseFaithfulPhysics();
    // The plugin object behind the instance (the plugin is linked into this program).
    const FXBase* Framework() const;
    // One FF_PROCESS_OPENGL with the input record into the framebuffer `fbo`.
    bool Process(const FFGLTextureStruct& input, GLuint fbo, int width, int height);
    // The call alone, with `fbo` and the viewport already bound by the caller.
    bool ProcessAsBound(const FFGLTextureStruct& input, GLuint fbo);

private:
    FFInstanceID id_ = nullptr;
};

// The input texture and the output framebuffer of one size (RGBA8, like most hosts).
class Surfaces {
public:
    Surfaces(int width, int height);
    ~Surfaces();
    Surfaces(const Surfaces&) = delete;
    Surfaces& operator=(const Surfaces&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    FFGLTextureStruct InputRecord() const;
    GLuint InputTexture() const { return inputTexture_; }
    GLuint InputFramebuffer() const { return inputFbo_; }
    GLuint OutputFramebuffer() const { return outputFbo_; }
    // Binds the output as draw and read framebuffer with a viewport over it.
    void BindOutput() const;

private:
    int width_, height_;
    GLuint inputTexture_ = 0, inputFbo_ = 0;
    GLuint outputTexture_ = 0, outputFbo_ = 0;
};

// Bytes held by every live texture of the current context (level 0), found by probing
// texture names 1 … limit.
double TextureBytes(GLuint limit = 20000);

}  // namespace bench
