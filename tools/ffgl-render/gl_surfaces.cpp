/*
 * Keeps the pair of textures a plugin renders between: pictures are uploaded into the input
 * texture, the plugin draws into a framebuffer backed by the output texture, and the result is
 * read back. Create comes first, then upload, BindOutput, drawing and ReadOutput for a frame, and
 * Release at the end, with the same GL context current throughout. Pictures in memory start with
 * the top row while GL starts with the bottom one, so both transfers flip the rows.
 */
#include "tools/ffgl-render/gl_surfaces.h"

#include <cstring>

namespace ffglrender {
namespace {

// The null pointer allocates storage without filling it, so the contents are undefined until an
// upload or a clear.
GLuint MakeTexture(int width, int height, GLint internalFormat, GLenum type) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With a single level present, capping the range at 0 keeps the texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

bool GlSurfaces::Create(int width, int height, Format format, std::string* error) {
    width_ = width;
    height_ = height;
    format_ = format;
    const GLint internalFormat = format == Format::kRgba8 ? GL_RGBA8 : GL_RGBA32F;
    const GLenum type = format == Format::kRgba8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    inputTexture_ = MakeTexture(width, height, internalFormat, type);
    outputTexture_ = MakeTexture(width, height, internalFormat, type);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glGetError covers the texture allocations as well, but it also returns an error left over
    // from earlier GL calls, so the error state should be clear on entry.
    if (!complete || glGetError() != GL_NO_ERROR) {
        *error = "cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " GL framebuffer";
        Release();
        return false;
    }
    return true;
}

// Zeroing the names makes a repeated call harmless, and the tests let it clean up after a Create
// that failed.
void GlSurfaces::Release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (inputTexture_) glDeleteTextures(1, &inputTexture_);
    if (outputTexture_) glDeleteTextures(1, &outputTexture_);
    framebuffer_ = inputTexture_ = outputTexture_ = 0;
}

template <typename T>
void GlSurfaces::Upload(const T* topFirst, GLenum type) {
    // Counts elements of T, not bytes, hence the sizeof(T) in the copy. For a height of 180,
    // source row 0 lands in row 179.
    const size_t rowLength = size_t(width_) * 4;
    std::vector<T> bottomFirst(rowLength * size_t(height_));
    for (int y = 0; y < height_; ++y)
        std::memcpy(&bottomFirst[size_t(height_ - 1 - y) * rowLength], topFirst + size_t(y) * rowLength,
                    rowLength * sizeof(T));
    // Rows are packed without padding. Under an alignment of 8, a 3-pixel RGBA8 row of 12 bytes
    // would be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, inputTexture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, type, bottomFirst.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

template <typename T>
void GlSurfaces::Read(T* topFirst, GLenum type) {
    const size_t rowLength = size_t(width_) * 4;
    std::vector<T> bottomFirst(rowLength * size_t(height_));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Binds only the read target, leaving the draw framebuffer as it was.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadPixels(0, 0, width_, height_, GL_RGBA, type, bottomFirst.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int y = 0; y < height_; ++y)
        std::memcpy(topFirst + size_t(y) * rowLength, &bottomFirst[size_t(height_ - 1 - y) * rowLength],
                    rowLength * sizeof(T));
}

void GlSurfaces::UploadInput(const Image& premultiplied) { Upload(premultiplied.rgba.data(), GL_UNSIGNED_BYTE); }

void GlSurfaces::UploadInput(const std::vector<float>& premultiplied) { Upload(premultiplied.data(), GL_FLOAT); }

// Leaves the framebuffer bound for the drawing that follows. Clearing to transparent keeps the
// previous frame from showing where nothing is drawn.
void GlSurfaces::BindOutput() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlSurfaces::ReadOutput(Image* premultiplied) {
    *premultiplied = Image(width_, height_);
    Read(premultiplied->rgba.data(), GL_UNSIGNED_BYTE);
}

void GlSurfaces::ReadOutput(std::vector<float>* premultiplied) {
    // Sizes the buffer before Read, which writes through a bare pointer and checks no length.
    premultiplied->assign(size_t(width_) * size_t(height_) * 4, 0.0f);
    Read(premultiplied->data(), GL_FLOAT);
}

}  // namespace ffglrender
