// The GL side of the host: the input texture handed to the plugin and the framebuffer the
// plugin draws into, both of one size. GL textures have their first row at the bottom,
// image files at the top: the flips happen here and only here.
#pragma once

#include "platform/gl_api.h"
#include "tools/ffgl-render/image.h"

#include <string>
#include <vector>

namespace ffglrender {

class GlSurfaces {
public:
    // RGBA8 like a typical host, or RGBA32F where exact colours matter (LUT baking).
    enum class Format { kRgba8, kRgba32F };

    bool Create(int width, int height, Format format, std::string* error);
    // Deletes the GL objects; needs the context current. Safe on an empty object.
    void Release();

    void UploadInput(const Image& premultiplied);
    // Float RGBA, top row first.
    void UploadInput(const std::vector<float>& premultiplied);
    // Binds the output framebuffer, sets the viewport to it and clears it to transparent.
    void BindOutput();
    void ReadOutput(Image* premultiplied);
    void ReadOutput(std::vector<float>* premultiplied);

    GLuint InputTexture() const { return inputTexture_; }
    GLuint OutputFramebuffer() const { return framebuffer_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    template <typename T>
    void Upload(const T* topFirst, GLenum type);
    template <typename T>
    void Read(T* topFirst, GLenum type);

    int width_ = 0;
    int height_ = 0;
    Format format_ = Format::kRgba8;
    GLuint inputTexture_ = 0;
    GLuint outputTexture_ = 0;
    GLuint framebuffer_ = 0;
};

}  // namespace ffglrender
