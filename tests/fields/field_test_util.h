// Helpers shared by the field-pass tests: CPU-made input pictures, texture upload and
// float read-back, a check of the GL state a pass must leave behind, and a snapshot of
// the live GL object names to find leaks.
#pragma once

#include "ffgl/fbo.h"
#include "ffgl/screen_quad.h"
#include "platform/gl_api.h"
#include "tests/support/egl_context.h"
#include "tests/support/pixel_digests.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace fieldtest {

using Rgba = std::array<float, 4>;

// A premultiplied RGBA picture, bottom row first as GL stores it.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    Image(int w, int h, const Rgba& fill = {0, 0, 0, 0}) : width(w), height(h), rgba(size_t(w) * h * 4) {
        Fill(fill);
    }
    void Fill(const Rgba& c) {
        for (size_t i = 0; i < rgba.size(); i += 4)
            for (int k = 0; k < 4; ++k) rgba[i + k] = c[size_t(k)];
    }
    float* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
    void Set(int x, int y, const Rgba& c) {
        for (int k = 0; k < 4; ++k) At(x, y)[k] = c[size_t(k)];
    }
    // Fills the rectangle [x0, x1) × [y0, y1) with c.
    void Rect(int x0, int y0, int x1, int y1, const Rgba& c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, c);
    }
};

// Read-back of a texture: 4 floats per texel, bottom row first.
struct Field {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
    const float* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    float At(int x, int y, int c) const { return At(x, y)[c]; }
    // Largest |value| of channel c over the whole field.
    float MaxAbs(int c) const {
        float m = 0;
        for (size_t i = size_t(c); i < rgba.size(); i += 4) m = std::max(m, std::fabs(rgba[i]));
        return m;
    }
};

inline ffglex::FFGLScreenQuad& Quad() {
    static ffglex::FFGLScreenQuad* quad = [] {
        testsupport::MainContext();
        auto* q = new ffglex::FFGLScreenQuad;
        if (!q->Initialise()) ADD_FAILURE() << "screen quad";
        return q;
    }();
    return *quad;
}

// A texture holding an image (RGBA32F, or RGBA8 when asked), linear and clamped like a
// host's input texture.
inline GLuint MakeTexture(const Image& image, GLenum format = GL_RGBA32F) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image.width, image.height, 0, GL_RGBA, GL_FLOAT,
                 image.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

inline void Upload(GLuint tex, const Image& image) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

inline void DeleteTexture(GLuint& tex) {
    if (tex) glDeleteTextures(1, &tex);
    tex = 0;
}

inline Field Read(GLuint tex) {
    Field f;
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &f.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &f.height);
    f.rgba.resize(size_t(f.width) * f.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, f.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    testsupport::RecordPixels(f.rgba.data(), f.rgba.size() * sizeof(float));
    return f;
}

// Binds two small framebuffers as draw and read targets and an odd viewport before a
// pass runs; Check() then expects the pass to have left exactly that, with no program
// bound, unit 0 active, units 0..3 empty and no GL error.
class StateProbe {
public:
    StateProbe() {
        draw_.Initialise(4, 4, GL_RGBA8);
        read_.Initialise(4, 4, GL_RGBA8);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_.GetGLID());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read_.GetGLID());
        glViewport(1, 2, 3, 4);
        glGetError();
    }
    ~StateProbe() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        draw_.Release();
        read_.Release();
    }
    void Check() const {
        GLint v = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v);
        EXPECT_EQ(GLuint(v), draw_.GetGLID()) << "draw framebuffer";
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v);
        EXPECT_EQ(GLuint(v), read_.GetGLID()) << "read framebuffer";
        glGetIntegerv(GL_CURRENT_PROGRAM, &v);
        EXPECT_EQ(v, 0) << "program";
        glGetIntegerv(GL_ACTIVE_TEXTURE, &v);
        EXPECT_EQ(GLenum(v), GLenum(GL_TEXTURE0)) << "active unit";
        for (int unit = 3; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + GLenum(unit));
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
            EXPECT_EQ(v, 0) << "texture on unit " << unit;
        }
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_TRUE(vp[0] == 1 && vp[1] == 2 && vp[2] == 3 && vp[3] == 4) << "viewport";
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

private:
    ffglex::FFGLFBO draw_;
    ffglex::FFGLFBO read_;
};

// The texture, framebuffer and program/shader names alive at construction; NoNewNames()
// checks that nothing made since is still alive (whatever the driver's name reuse).
class LiveNames {
public:
    LiveNames() { Take(before_); }
    void ExpectNoNewNames() const {
        std::vector<int> now;
        Take(now);
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_LE(now[i], before_[i]) << "object name " << (i / 3) << " kind " << (i % 3) << " leaked";
    }

private:
    static constexpr GLuint kScan = 2048;
    static void Take(std::vector<int>& out) {
        out.assign(size_t(kScan) * 3, 0);
        for (GLuint n = 1; n < kScan; ++n) {
            out[n * 3 + 0] = glIsTexture(n) ? 1 : 0;
            out[n * 3 + 1] = glIsFramebuffer(n) ? 1 : 0;
            out[n * 3 + 2] = (glIsProgram(n) || glIsShader(n)) ? 1 : 0;
        }
    }
    std::vector<int> before_;
};

}  // namespace fieldtest
