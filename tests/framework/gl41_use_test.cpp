// What the plugin does with GL while it draws every feature, against what an OpenGL 4.1
// core context (a Mac's newest) requires to work: every texture it creates has a format of
// the 4.1 core table (platform/gl41_core.h), renderable where it is rendered to and
// filterable where it is filtered linearly, and every shader it compiles asks for GLSL
// 4.10 core and no extension. A format or a shader feature from a later GL fails here
// before it reaches a Mac.
#include "framework/fx_base.h"
#include "platform/gl41_core.h"
#include "platform/gl_api.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the plugin does with textures and shaders while it draws, seen through the loaded
// GL pointers it calls.
struct GLUseRecord {
    std::map<GLuint, GLint> formatOf;  // texture -> internal format
    std::set<GLuint> linearFiltered, attached;
    std::vector<std::string> shaderTexts;
};

GLUseRecord* gRecord = nullptr;
PFN_fx_glTexImage2D gTexImage2D;
PFN_fx_glTexParameteri gTexParameteri;
PFN_fx_glFramebufferTexture2D gFramebufferTexture2D;
PFN_fx_glShaderSource gShaderSource;

GLuint BoundTexture2D() {
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return GLuint(texture);
}

void RecordTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                      GLenum format, GLenum type, const void* pixels) {
    if (target == GL_TEXTURE_2D && level == 0) gRecord->formatOf[BoundTexture2D()] = internalformat;
    gTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void RecordTexParameteri(GLenum target, GLenum pname, GLint param) {
    if ((pname == GL_TEXTURE_MIN_FILTER || pname == GL_TEXTURE_MAG_FILTER) && param != GL_NEAREST)
        gRecord->linearFiltered.insert(BoundTexture2D());
    gTexParameteri(target, pname, param);
}

void RecordFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
    if (texture != 0) gRecord->attached.insert(texture);
    gFramebufferTexture2D(target, attachment, textarget, texture, level);
}

void RecordShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length) {
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += length && length[i] >= 0 ? std::string(string[i], size_t(length[i])) : std::string(string[i]);
    gRecord->shaderTexts.push_back(text);
    gShaderSource(shader, count, string, length);
}

// Puts the recorders in front of the loaded functions for its lifetime.
class RecordGLUse {
public:
    explicit RecordGLUse(GLUseRecord* record) {
        gRecord = record;
        gTexImage2D = std::exchange(fx_glTexImage2D, &RecordTexImage2D);
        gTexParameteri = std::exchange(fx_glTexParameteri, &RecordTexParameteri);
        gFramebufferTexture2D = std::exchange(fx_glFramebufferTexture2D, &RecordFramebufferTexture2D);
        gShaderSource = std::exchange(fx_glShaderSource, &RecordShaderSource);
    }
    ~RecordGLUse() {
        fx_glTexImage2D = gTexImage2D;
        fx_glTexParameteri = gTexParameteri;
        fx_glFramebufferTexture2D = gFramebufferTexture2D;
        fx_glShaderSource = gShaderSource;
        gRecord = nullptr;
    }
    RecordGLUse(const RecordGLUse&) = delete;
    RecordGLUse& operator=(const RecordGLUse&) = delete;
};

struct Drawing {
    const char* what;
    bool faithful;
    std::vector<testsupport::Setting> settings;
};

TEST(GL41Use, EveryTextureFormatAndShaderOfADrawingWithEveryFeature) {
    testsupport::MainContext();
    testsupport::PluginLibrary plugin{testsupport::PluginLibrary::InProcessTag{}};
    // The plugin loads its GL functions at its first instance: before the recorders go in.
    plugin.Deinstantiate(plugin.Instantiate(16, 16));

    const std::vector<testsupport::Setting> everything = {
        {"Studio_3D", 1.f}, {"Volume_3D", 0.7f}, {"Motion_Mode", 1.f}, {"Motion", 0.8f},
        {"Scope", 1.f},     {"Debris", 1.f},     {"Material", 2.f}};
    auto halfScale = everything;
    halfScale.push_back({"Render_Scale", 3.f});
    const Drawing drawings[] = {
        {"every feature, shortcuts", false, everything},
        {"every feature, faithful paths", true, everything},
        {"every feature at half render scale", false, halfScale},
    };
    constexpr int kWidth = 64, kHeight = 36, kFrames = 10;
    std::vector<std::unique_ptr<testsupport::HostTexture>> clip;
    for (int f = 0; f < kFrames; ++f)
        clip.push_back(std::make_unique<testsupport::HostTexture>(kWidth, kHeight,
                                                                  testsupport::MovingFigure(kWidth, kHeight, f)));
    testsupport::HostTarget target(kWidth, kHeight);

    GLUseRecord record;
    {
        RecordGLUse recording(&record);
        for (const Drawing& d : drawings) {
            FFInstanceID instance = plugin.Instantiate(kWidth, kHeight);
            ASSERT_NE(instance, nullptr) << d.what;
            testsupport::FrameworkOf(instance)->UseFaithfulPathsForTesting(d.faithful);
            for (const auto& [name, value] : d.settings) plugin.SetParamByName(instance, name, value);
            for (int f = 0; f < kFrames; ++f) {
                plugin.SetTime(instance, f / 30.0);
                target.Bind();  // the host's viewport is the one bound when it calls
                EXPECT_EQ(plugin.Process(instance, &clip[size_t(f)]->Record(), target.Fbo()), FF_SUCCESS) << d.what;
            }
            plugin.Deinstantiate(instance);
        }
    }

    std::set<GLint> formats;
    for (const auto& [texture, format] : record.formatOf) {
        formats.insert(format);
        const platform::GL41TextureFormat* entry = platform::FindGL41TextureFormat(GLenum(format));
        ASSERT_NE(entry, nullptr) << "texture format 0x" << std::hex << format << " is not in the GL 4.1 table";
        if (record.linearFiltered.count(texture)) {
            EXPECT_TRUE(entry->linearFilterable) << entry->name << " is filtered but 4.1 core filters it only NEAREST";
        }
        if (record.attached.count(texture)) {
            EXPECT_TRUE(entry->requiredRenderable) << entry->name << " is rendered to but need not be renderable";
        }
    }
    // The drawing reached the passes it is meant to cover: the debris layers and their
    // one-channel floor shadow, the reveal's one-channel tests, the half-float displacement
    // copy and the float fields.
    for (GLenum expected : {GL_RGBA8, GL_R8, GL_R16F, GL_RG16F, GL_RGBA16F, GL_RGBA32F})
        EXPECT_TRUE(formats.count(GLint(expected))) << "no texture of format 0x" << std::hex << expected;

    ASSERT_FALSE(record.shaderTexts.empty());
    for (const std::string& text : record.shaderTexts) {
        // Only white space may stand before the version line.
        const size_t start = text.find_first_not_of(" \t\r\n");
        EXPECT_EQ(text.compare(start, 18, "#version 410 core\n"), 0) << text.substr(0, 200);
        EXPECT_EQ(text.find("#extension"), std::string::npos) << text.substr(0, 200);
    }
}

}  // namespace
