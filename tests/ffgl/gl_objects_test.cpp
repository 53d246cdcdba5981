// The GL objects of our FFGL layer: render targets, the screen quad, scoped bindings and
// the program cache, with the properties the framework relies on.
#include "ffgl/fbo.h"
#include "ffgl/frame_gl_state.h"
#include "ffgl/program_cache.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "ffgl/shader.h"
#include "shaders/pass_vertex_shader.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Tests that drive the GL wrapper classes directly in one shared context and judge them by GL's
// own answers: state queries, object checks and pixels read back. The fixture starts a test with
// an empty error queue and fails it if an error is pending at the end, so the wrappers must
// neither raise errors nor leave them behind. Objects are released by hand where their ids,
// reference counts or context matter. The shader below paints uv as colour, which makes the quad's
// coordinates readable as pixels, and its text with a comment appended serves as a distinct key
// for the program cache.
const char* const kUvFS = "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\n"
                          "void main() { fragColor = vec4(uv, 0.0, 1.0); }\n";

class GLObjects : public ::testing::Test {
protected:
    // The order matters: the main context must be current before the drain, because GL keeps its
    // error queue per context.
    void SetUp() override {
        testsupport::MainContext();
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }
    // An error raised anywhere in a test body and not read there fails that test here, even if its
    // other checks passed.
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

// Reads one property of a 2D texture through the active unit. It leaves that unit with no 2D
// texture bound rather than restoring what was there, so don't call it while a binding still
// matters.
GLint TexParameter(GLuint texture, GLenum pname) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Size and internal format belong to a mipmap level, so they are asked of level 0. Passing
    // them to glGetTexParameteriv would raise GL_INVALID_ENUM and leave value at 0.
    if (pname == GL_TEXTURE_WIDTH || pname == GL_TEXTURE_HEIGHT || pname == GL_TEXTURE_INTERNAL_FORMAT)
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &value);
    else
        glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

TEST_F(GLObjects, RenderTargetsAreLinearClampedAndSingleUse) {
    for (GLenum format : {GLenum(GL_RGBA8), GLenum(GL_RGBA16F), GLenum(GL_RGBA32F)}) {
        ffglex::FFGLFBO target;
        target.Release();  // releasing an empty target is fine
        GLint drawBefore = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBefore);
        ASSERT_TRUE(target.Initialise(7, 3, format));
        // Starts at -1, which is no framebuffer name, so a query that wrote nothing could not pass
        // for a restored binding.
        GLint drawAfter = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawAfter);
        EXPECT_EQ(drawAfter, drawBefore) << "initialising must not leave its framebuffer bound";
        EXPECT_NE(target.GetGLID(), 0u);
        EXPECT_EQ(target.GetWidth(), 7u);
        EXPECT_EQ(target.GetHeight(), 3u);
        const GLuint t = target.GetTextureID();
        // The size 7 by 3 is uneven on purpose of the check: swapped width and height would show
        // here.
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_WIDTH), 7);
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_HEIGHT), 3);
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_INTERNAL_FORMAT), GLint(format));
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR));
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_MAG_FILTER), GLint(GL_LINEAR));
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_WRAP_S), GLint(GL_CLAMP_TO_EDGE));
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_WRAP_T), GLint(GL_CLAMP_TO_EDGE));
        EXPECT_EQ(TexParameter(t, GL_TEXTURE_MAX_LEVEL), 0) << "no mipmaps";
        EXPECT_FALSE(target.Initialise(7, 3, format)) << "a target that holds a framebuffer refuses a second one";
        const FFGLTextureStruct info = target.GetTextureInfo();
        EXPECT_EQ(info.Width, 7u);
        EXPECT_EQ(info.Handle, target.GetTextureID());

        // The id is copied before the release, since the target gives up its texture there and
        // glIsTexture needs the old name.
        const GLuint texture = target.GetTextureID();
        target.Release();
        EXPECT_EQ(target.GetGLID(), 0u);
        EXPECT_FALSE(glIsTexture(texture));
    }
    ffglex::FFGLFBO empty;
    // A zero in one dimension is enough for a refusal, and the object stays empty.
    EXPECT_FALSE(empty.Initialise(0, 4, GL_RGBA8));
    EXPECT_EQ(empty.GetGLID(), 0u);
}

// A size the driver cannot make is refused before GL is asked, so no GL error of ours is
// left for the host to find.
TEST_F(GLObjects, RenderTargetBeyondTheTextureSizeLimitFailsWithoutAGLError) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    // One past the limit is the smallest size that must fail: with a limit of 16384 this is 16385.
    // The table below tries it on either axis and on both. Its last width, 0x80000000, turns
    // negative when converted to GL's signed size type, so a comparison made after that conversion
    // would let it through.
    const GLuint tooBig = GLuint(maxSize) + 1;
    const struct {
        GLuint w, h;
    } sizes[] = {{tooBig, 16}, {16, tooBig}, {tooBig, tooBig}, {0x80000000u, 16}};
    for (const auto& size : sizes)
        for (GLenum format : {GLenum(GL_RGBA8), GLenum(GL_RGBA16F)}) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " format 0x" << std::hex << format);
            ffglex::FFGLFBO target;
            EXPECT_FALSE(target.Initialise(size.w, size.h, format));
            EXPECT_EQ(target.GetGLID(), 0u);
            EXPECT_EQ(target.GetTextureID(), 0u);
            // Read inside the loop so that a stray error is reported with the size and format that
            // caused it; the fixture's check at the end could not tell them apart.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
}

TEST_F(GLObjects, ScreenQuadCoversTheViewportWithUvFromTheBottomLeft) {
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    ffglex::FFGLShader shader;
    ASSERT_TRUE(shader.Compile(shaders::kPassVertexShader, kUvFS));
    // A float target is needed for the 1e-5 tolerance below; 8-bit channels step by about 0.004.
    testsupport::HostTarget target(4, 2, GL_RGBA32F);
    target.Bind();
    {
        ffglex::ScopedShaderBinding bind(shader.GetGLID());
        quad.Draw();
    }
    GLint vao = -1;
    // The quad must not leave its own vertex array bound after drawing; 0 is the state a test
    // starts from.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    EXPECT_EQ(vao, 0);
    const auto px = target.Read();
    // Pixel centres: u = (x + 0.5) / 4, v = (y + 0.5) / 2, first row at the bottom.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Four floats per pixel, rows packed from the bottom. For x = 3, y = 1 the pixel is
            // number 7 and its data start at float 28, where u should be 3.5 / 4 = 0.875 and v 1.5
            // / 2 = 0.75.
            EXPECT_NEAR(px[size_t(y * 4 + x) * 4 + 0], (x + 0.5f) / 4.f, 1e-5) << x << "," << y;
            EXPECT_NEAR(px[size_t(y * 4 + x) * 4 + 1], (y + 0.5f) / 2.f, 1e-5) << x << "," << y;
        }
    shader.FreeGLResources();
    quad.Release();
}

TEST_F(GLObjects, ScopedBindingsRestoreWhatTheFramePromisesTheHost) {
    ffglex::FFGLFBO a, b;
    ASSERT_TRUE(a.Initialise(2, 2));
    ASSERT_TRUE(b.Initialise(2, 2));
    // Draw and read framebuffers are set to different objects, so a scope that saved one and
    // restored it to both would be caught.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, a.GetGLID());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.GetGLID());
    glViewport(1, 2, 3, 4);
    {
        ffglex::ScopedFBOBinding bind(b.GetGLID());
        ffglex::ScopedViewport keep;
        // Declared before the texture binding because scopes unwind in reverse: the texture is
        // bound on unit 5 and unbound while unit 5 is still active, and only then does unit 0
        // become active again. The other order would touch a different unit.
        ffglex::ScopedSamplerActivation unit(5);
        ffglex::Scoped2DTextureBinding texture(a.GetTextureID());
        glViewport(0, 0, 2, 2);
        GLint draw = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        EXPECT_EQ(GLuint(draw), b.GetGLID());
    }
    const auto state = testsupport::CaptureGLState();
    EXPECT_EQ(GLuint(state.drawFbo), a.GetGLID());
    EXPECT_EQ(GLuint(state.readFbo), b.GetGLID());
    EXPECT_EQ(state.viewport, (std::array<GLint, 4>{1, 2, 3, 4}));
    EXPECT_EQ(state.activeTexture, GLint(GL_TEXTURE0));
    EXPECT_EQ(state.textureOnUnit[5], 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    a.Release();
    b.Release();
}

// Within a host request the viewport scopes ask GL nothing; a scope nested in another must
// still give back the outer pass's viewport, not the host's, and the request the host's.
TEST_F(GLObjects, NestedViewportScopesInARequestGiveBackTheViewportTheyFound) {
    // Asks GL itself, so the checks see the real viewport and not a value remembered by the
    // scopes.
    auto viewport = [] {
        std::array<GLint, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    };
    glViewport(3, 4, 50, 40);
    {
        ffglex::FrameGLState request(ffglex::FrameGLState::Scope::kRequest);
        {
            ffglex::ScopedViewport outer;
            ffglex::SetViewport(0, 0, 20, 10);
            {
                ffglex::ScopedViewport inner;
                ffglex::SetViewport(0, 0, 5, 5);
                {
                    ffglex::ScopedViewport innermost;
                    ffglex::SetViewport(1, 1, 2, 2);
                }
                EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 5, 5}));
            }
            EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 20, 10})) << "the outer pass lost its viewport";
            // Changes the viewport after the nested scopes have ended. The outer scope must still
            // return to the 3, 4, 50, 40 it found, not to any size set inside it.
            ffglex::SetViewport(0, 0, 7, 7);
        }
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{3, 4, 50, 40}));
        EXPECT_EQ(request.Viewport()[2], 50);
        // Set with no viewport scope around it, so only the end of the request can undo it.
        ffglex::SetViewport(0, 0, 9, 9);
    }
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{3, 4, 50, 40})) << "the request must give the host its viewport";
}

TEST_F(GLObjects, ProgramCacheSharesPerContextAndCountsReferences) {
    // The extra comment line makes this source differ from the one other tests compile, so the
    // counts below come from these two shaders alone.
    const std::string fragment = std::string(kUvFS) + "// cache test\n";
    ffglex::FFGLShader first, second;
    ASSERT_TRUE(first.Compile(shaders::kPassVertexShader, fragment));
    ASSERT_TRUE(second.Compile(shaders::kPassVertexShader, fragment));
    EXPECT_EQ(first.GetGLID(), second.GetGLID());
    EXPECT_EQ(ffglex::ProgramReferenceCount(first.GetGLID()), 2);
    // Kept because the checks continue after both shaders have let go of this program. Its count
    // goes from 2 to 1 when first is freed and to 0 when second is recompiled.
    const GLuint program = first.GetGLID();
    first.FreeGLResources();
    EXPECT_EQ(ffglex::ProgramReferenceCount(program), 1);
    EXPECT_TRUE(glIsProgram(program));

    // Recompiling an object that holds a program frees the old one first.
    ASSERT_TRUE(second.Compile(shaders::kPassVertexShader, std::string(kUvFS) + "// another\n"));
    EXPECT_FALSE(glIsProgram(program)) << "the last reference was dropped";

    // Another context never gets this context's programs.
    {
        auto other = testsupport::EglContext::Create();
        ASSERT_TRUE(other && other->MakeCurrent());
        ffglex::FFGLShader there;
        ASSERT_TRUE(there.Compile(shaders::kPassVertexShader, std::string(kUvFS) + "// another\n"));
        // The main context still holds a program of the same source. A count of 2 here would mean
        // the cache had matched it across contexts.
        EXPECT_EQ(ffglex::ProgramReferenceCount(there.GetGLID()), 1);
        // Freed while its own context is current, since program names mean nothing in another one.
        // The main context is made current again before the other is destroyed at the end of the
        // block.
        there.FreeGLResources();
        testsupport::MakeMainContextCurrent();
    }
    EXPECT_EQ(ffglex::ProgramReferenceCount(second.GetGLID()), 1);
    second.FreeGLResources();
}

TEST_F(GLObjects, FailingStagesPrintTheirPrefixAndLeaveNothing) {
    const struct {
        const char* vertex;
        const char* fragment;
        const char* prefix;
    } cases[] = {
        {"#version 410 core\nvoid main() { gl_Position = nope; }\n", kUvFS, "Vertex Shader error: "},
        {shaders::kPassVertexShader, "#version 410 core\nout vec4 c;\nvoid main() { c = nope; }\n",
         "Fragment Shader error: "},
        // Link failures carry the fragment prefix too: here a function is declared and never defined.
        {shaders::kPassVertexShader,
         "#version 410 core\nout vec4 c;\nvec4 declaredOnly();\nvoid main() { c = declaredOnly(); }\n",
         "Fragment Shader error: "},
    };
    for (const auto& c : cases) {
        // Counted before the shader object exists and compared while it is still alive, so a
        // failed Compile itself must delete what it made, including a vertex shader that compiled
        // well before the fragment stage failed.
        const auto before = testsupport::CountGLObjects();
        ffglex::FFGLShader shader;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(shader.Compile(c.vertex, c.fragment));
        const std::string log = testing::internal::GetCapturedStderr();
        // A reverse search limited to position 0 matches only at the very start, so text printed
        // ahead of the prefix fails the check.
        EXPECT_EQ(log.rfind(c.prefix, 0), 0u) << log;
        EXPECT_FALSE(shader.IsReady());
        EXPECT_EQ(testsupport::CountGLObjects(), before);
    }
}

}  // namespace
