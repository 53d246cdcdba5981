// The render harness itself: it leaves GL as it found it, forgets uniforms between
// renders of one cached program, and makes unbound samplers read transparent black.
#include "ffgl/fbo.h"
#include "platform/gl_api.h"
#include "tests/support/egl_context.h"
#include "tests/support/shader_harness.h"

#include <gtest/gtest.h>

namespace {

const char* kProbe = R"(#version 410 core
in vec2 i_uv;
out vec4 fragColor;
uniform float level;
uniform sampler2D bound;
uniform sampler2D unbound;
void main() { fragColor = vec4(level, texture(bound, i_uv).r, texture(unbound, i_uv).ra); }
)";

TEST(ShaderHarness, LeavesGLStateCleanAndForgetsUniforms) {
    testsupport::MainContext();
    // A framebuffer of the caller's that must be bound again afterwards.
    ffglex::FFGLFBO outer;
    ASSERT_TRUE(outer.Initialise(4, 4, GL_RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, outer.GetGLID());
    glViewport(1, 2, 3, 4);

    testsupport::RenderRequest r;
    r.fragment = kProbe;
    r.width = 3;
    r.height = 2;
    r.floats["level"] = 0.75f;
    r.textures.push_back(testsupport::SolidTexture("bound", 0, {0.5f, 0, 0, 1}));
    auto first = testsupport::Render(r);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.At(2, 1), (testsupport::Rgba{0.75f, 0.5f, 0.0f, 0.0f}));

    r.floats.clear();
    auto second = testsupport::Render(r);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.At(0, 0)[0], 0.0f) << "a uniform set by an earlier render reads 0 again";

    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GLint(GL_TEXTURE0));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(GLuint(value), outer.GetGLID());
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(GLuint(value), outer.GetGLID());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Texture names made by the harness are gone: a fresh name is not a live texture's.
    GLuint probe = 0;
    glGenTextures(1, &probe);
    for (GLuint name = 1; name < probe; ++name)
        EXPECT_FALSE(glIsTexture(name) && name != outer.GetTextureID()) << "texture " << name << " left behind";
    glDeleteTextures(1, &probe);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    outer.Release();
}

}  // namespace
