// OpenGL 4.1 core contexts on Windows through WGL. WGL needs a window with a pixel format
// even when nothing is ever drawn to it, so each context owns a small window that is never
// shown; the tool draws into its own framebuffer objects.
#pragma once

#include <memory>
#include <string>

namespace platform {

class WglContext {
public:
    // A new OpenGL 4.1 core context; null with a reason in *error when the driver cannot
    // make one.
    static std::unique_ptr<WglContext> Create(std::string* error = nullptr);
    ~WglContext();

    WglContext(const WglContext&) = delete;
    WglContext& operator=(const WglContext&) = delete;

    bool MakeCurrent();
    // The WGL context handle: the identity the plugin sees as "current context".
    const void* Handle() const { return context_; }

private:
    WglContext() = default;
    void* window_ = nullptr;
    void* deviceContext_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace platform
