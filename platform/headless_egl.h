// Headless OpenGL 4.1 core contexts through EGL (Mesa's llvmpipe here, a GPU driver where
// there is one). No window and no display server are needed.
#pragma once

#include <memory>
#include <string>

namespace platform {

class EglContext {
public:
    // A new OpenGL 4.1 core context on the surfaceless platform; null with a reason in
    // *error when EGL cannot make one.
    static std::unique_ptr<EglContext> Create(std::string* error = nullptr);
    ~EglContext();

    // Releases the EGL display, and with it the driver and its worker threads, once every
    // context is destroyed. A later Create opens it again. Drivers that compile and render
    // on threads of their own (Mesa's zink over lavapipe) must not be left running into
    // the process's exit, where the libraries they use are being torn down.
    static void ShutDown();

    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool MakeCurrent();
    // The EGL context handle: the identity the plugin sees as "current context".
    const void* Handle() const { return context_; }

private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace platform
