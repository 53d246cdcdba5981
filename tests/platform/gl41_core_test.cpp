// The GL the plugin uses against what an OpenGL 4.1 core context (a Mac's newest) offers:
// every function of gl_api.h is in the 4.1 core table, the table's versions agree with the
// Khronos core-profile header, and the texture formats the plugin really creates, renders
// to and filters while it draws every feature are ones 4.1 core requires for that use. Its
// shaders all ask for GLSL 4.10 core and no extension. A call, a format or a shader
// feature from a later GL fails here before it reaches a Mac.
#include "framework/fx_base.h"
#include "platform/gl41_core.h"
#include "platform/gl_api.h"
#include "tests/support/clip_comparison.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The Khronos header of the core profile (libgl-dev): each function and constant is
// declared inside the block of the GL version whose core brought it, and functions that
// left the core profile are not declared at all.
constexpr const char* kCoreProfileHeader = "/usr/include/GL/glcorearb.h";

struct HeaderIndex {
    std::map<std::string, std::string> functionVersion;  // "glBlitFramebuffer" -> "3.0"
    std::map<std::string, std::string> constantVersion;  // "GL_RGBA16F" -> "3.0"
    std::map<std::string, unsigned long> constantValue;
};

const HeaderIndex& CoreProfileHeader() {
    static const HeaderIndex index = [] {
        HeaderIndex h;
        std::ifstream in(kCoreProfileHeader);
        const std::regex block(R"(^#ifndef GL_VERSION_(\d)_(\d)\s*$)");
        const std::regex function(R"(^GLAPI .*APIENTRY (gl\w+) \()");
        const std::regex constant(R"(^#define (GL_\w+)\s+(0x[0-9A-Fa-f]+|\d+)\s*$)");
        std::string line, version;
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_match(line, m, block)) version = m[1].str() + "." + m[2].str();
            else if (line.rfind("#endif /* GL_VERSION_", 0) == 0) version.clear();
            else if (!version.empty() && std::regex_search(line, m, function)) h.functionVersion[m[1]] = version;
            else if (!version.empty() && std::regex_match(line, m, constant)) {
                h.constantVersion[m[1]] = version;
                h.constantValue[m[1]] = std::stoul(m[2], nullptr, 0);
            }
        }
        return h;
    }();
    return index;
}

bool AtMost41(const std::string& version) { return !version.empty() && version <= "4.1"; }

std::vector<std::string> FunctionsOfTheProject() {
    std::vector<std::string> names;
#define FX_NAME(ret, name, params) names.push_back(#name);
    FXGL_FUNCTIONS(FX_NAME)
#undef FX_NAME
    return names;
}

std::vector<std::string> OptionalFunctionsOfTheProject() {
    std::vector<std::string> names;
#define FX_NAME(ret, name, params) names.push_back(#name);
    FXGL_OPTIONAL_FUNCTIONS(FX_NAME)
#undef FX_NAME
    return names;
}

TEST(GL41Core, TheCoreProfileHeaderIsReadable) {
    const HeaderIndex& h = CoreProfileHeader();
    ASSERT_GT(h.functionVersion.size(), 500u) << kCoreProfileHeader << " (libgl-dev) is missing or unreadable";
    // Spot checks of the reading itself: a 1.0 function, a 4.3 one, a 3.0 constant.
    EXPECT_EQ(h.functionVersion.at("glClear"), "1.0");
    EXPECT_EQ(h.functionVersion.at("glDispatchCompute"), "4.3");
    EXPECT_EQ(h.constantVersion.at("GL_RGBA16F"), "3.0");
    EXPECT_EQ(h.functionVersion.count("glBegin"), 0u) << "not in the core profile";
}

TEST(GL41Core, EveryFunctionThePluginCallsIsIn41Core) {
    const HeaderIndex& h = CoreProfileHeader();
    for (const std::string& name : FunctionsOfTheProject()) {
        const platform::GL41CoreFunction* entry = platform::FindGL41CoreFunction(name.c_str());
        ASSERT_NE(entry, nullptr) << name << " is not in the GL 4.1 core table (platform/gl41_core.cpp)";
        const auto found = h.functionVersion.find(name);
        ASSERT_NE(found, h.functionVersion.end()) << name << " is not a core-profile function";
        EXPECT_EQ(found->second, entry->since) << name << ": the table's version disagrees with the header";
        EXPECT_TRUE(AtMost41(found->second)) << name << " came with GL " << found->second;
        EXPECT_STRNE(entry->where, "") << name;
    }
}

// Optional functions are core in 4.1 (and then in the table) or extensions the plugin
// does without; the Mac lookup hands out only what the table holds.
TEST(GL41Core, OptionalFunctionsAreCoreIn41OrExtensions) {
    const HeaderIndex& h = CoreProfileHeader();
    for (const std::string& name : OptionalFunctionsOfTheProject()) {
        const auto found = h.functionVersion.find(name);
        const bool core41 = found != h.functionVersion.end() && AtMost41(found->second);
        EXPECT_EQ(platform::FindGL41CoreFunction(name.c_str()) != nullptr, core41) << name;
    }
}

// The table lists nothing the project does not call, so it says what the plugin needs.
TEST(GL41Core, EveryTableEntryIsCalledAndAgreesWithTheHeader) {
    const HeaderIndex& h = CoreProfileHeader();
    std::set<std::string> called;
    for (const auto& names : {FunctionsOfTheProject(), OptionalFunctionsOfTheProject()})
        called.insert(names.begin(), names.end());
    for (const platform::GL41CoreFunction& f : platform::GL41CoreFunctions())
        EXPECT_TRUE(called.count(f.name)) << f.name << " is in the table but not in gl_api.h";
    for (const platform::GL41TextureFormat& f : platform::GL41TextureFormats()) {
        ASSERT_TRUE(h.constantVersion.count(f.name)) << f.name;
        EXPECT_EQ(h.constantVersion.at(f.name), f.since) << f.name;
        EXPECT_TRUE(AtMost41(f.since)) << f.name;
        EXPECT_EQ(h.constantValue.at(f.name), f.internalFormat) << f.name;
    }
}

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

TEST(GL41Core, EveryTextureFormatAndShaderOfADrawingWithEveryFeature) {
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
    // The drawing reached the passes it is meant to cover: the integer bins of the debris,
    // the reveal's one-channel tests, the half-float displacement copy and the float fields.
    for (GLenum expected : {GL_RGBA8, GL_R8, GL_RG16F, GL_RGBA16F, GL_RGBA32F, GL_RGBA32UI})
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
