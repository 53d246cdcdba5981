// The GL the plugin calls against what an OpenGL 4.1 core context (a Mac's newest) offers:
// every function of gl_api.h is in the 4.1 core table, and the table's versions and format
// values agree with the Khronos core-profile header. A call from a later GL fails here
// before it reaches a Mac. (What the plugin does with textures and shaders while it draws:
// tests/framework/gl41_use_test.cpp.)
#include "platform/gl41_core.h"
#include "platform/gl_api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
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

}  // namespace
