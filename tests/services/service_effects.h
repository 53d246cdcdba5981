// Test-only effects built on FXBase that switch on the past-frame, pre and state services
// and show what they read, and a small driver that runs their frames the way the SDK's
// host path does (GL initialisation at a viewport, host time, one input, one target).
#pragma once

#include "framework/fx_base.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace servicetest {

struct ServiceSettings {
    int historyCount = 0;
    float historyScale = 0.5f;
    float historyInterval = 0.1f;
    bool delayParam = false;  // declares a "Delay" parameter (0 to 2 s, default 0.1)
    bool pre = false;
    float preScale = 0.5f;
    double prePixelBudget = 1036800.0;
    int preFixedWidth = 0;
    int preFixedHeight = 0;
    bool state = false;
    float stateScale = 1.f;
    int stateIterations = 1;
};

class ServiceEffect : public FXBase {
public:
    ServiceEffect(const std::string& text, const ServiceSettings& s) {
        if (s.delayParam) AddParam(ffglqs::ParamRange::Create("Delay", 0.1f, {0.f, 2.f}));
        if (s.historyCount > 0) EnableHistory(s.historyCount, s.historyScale, s.historyInterval);
        if (s.pre) EnablePre(s.preScale, s.prePixelBudget, s.preFixedWidth, s.preFixedHeight);
        if (s.state) EnableState(s.stateScale, s.stateIterations);
        // No 3D; with the default parameters Material "None" keeps debris off and Scope
        // "Full Frame" keeps the edge stabilisation off, so the frame is the services and
        // the effect's own text only.
        SetupFramework(text, 0, 0, 2);
    }
};

// Every text below mentions inertia in its first comment, so the framework composes no
// generic inertia and the effect reads exactly the positions it asks for.

// Lower half: four columns, column i = past frame i over the whole column. Upper half:
// (echoAge[i], echoCount, 0, 1) in column i.
inline const char* const kEchoEffect = R"(// past frames side by side; no inertia
void main()
{
    vec2 uv = i_uv / maxUV;
    int i = min(int(uv.x * 4.0), 3);
    if (uv.y < 0.5)
        fragColor = echoAt(i, vec2(fract(uv.x * 4.0), uv.y * 2.0));
    else
        fragColor = vec4(echoAge[i], float(echoCount), 0.0, 1.0);
}
)";

// The memory counts its passes (r), chains the pass numbers of a frame (g: 1, 6, 27 for
// stateIter 0, 1, 2 each reading the previous), keeps the stateDt it saw (b) and tries to
// go below zero (a). Left of x = 8 the main pass shows the memory cell, right of it
// (stateDt, stateTexel, 1).
inline const char* const kStateEffect = R"(// memory that counts its passes; no inertia
vec4 fxState(vec2 uv)
{
    vec4 prev = stateCell(uv);
    float chain = (stateIter == 0 ? 0.0 : prev.g) * 4.0 + float(stateIter + 1);
    return vec4(prev.r + 1.0, chain, stateDt, prev.a - 1.0);
}
void main()
{
    vec2 uv = i_uv / maxUV;
    fragColor = gl_FragCoord.x < 8.0 ? stateCell(uv) : vec4(stateDt, stateTexel, 1.0);
}
)";

// The pre pass writes its uv, a value only a 32-bit float holds (4097) and the resolution
// it was given. The main pass shows the pre picture, except in its bottom-left pixel:
// (pre texture size, 1 / preTexel).
inline const char* const kPreEffect = R"(// pre picture of uv and resolution; no inertia
vec4 fxPre(vec2 uv)
{
    return vec4(uv.x, 4097.0, resolution);
}
void main()
{
    vec2 uv = i_uv / maxUV;
    if (gl_FragCoord.x < 1.0 && gl_FragCoord.y < 1.0)
        fragColor = vec4(vec2(textureSize(preTex, 0)), 1.0 / preTexel);
    else
        fragColor = preAt(uv);
}
)";

// All three services: columns of eight pixels show past frame 0, the pre picture and the
// memory, which copies the pre picture it reads and counts its frames in a.
inline const char* const kAllServicesEffect = R"(// all services at once; no inertia
vec4 fxPre(vec2 uv)
{
    return vec4(0.25, 0.5, 0.75, 1.0);
}
vec4 fxState(vec2 uv)
{
    return vec4(preAt(uv).rgb, stateCell(uv).a + 1.0);
}
void main()
{
    vec2 uv = i_uv / maxUV;
    int column = int(gl_FragCoord.x / 8.0);
    fragColor = column == 0 ? echoAt(0, uv) : column == 1 ? preAt(uv) : stateCell(uv);
}
)";

using Rgba = std::array<float, 4>;

// Runs frames of one effect into a host target, with the effect's GL resources made at
// construction and released by Release() (or the destructor).
class EffectRun {
public:
    EffectRun(const std::string& text, const ServiceSettings& settings, int viewportWidth, int viewportHeight)
        : effect_(text, settings) {
        testsupport::MakeMainContextCurrent();
        FFGLViewportStruct vp{0, 0, FFUInt32(viewportWidth), FFUInt32(viewportHeight)};
        initialised_ = effect_.InitGL(&vp) == FF_SUCCESS;
        EXPECT_TRUE(initialised_) << "GL initialisation of the test effect";
    }
    ~EffectRun() { Release(); }
    EffectRun(const EffectRun&) = delete;
    EffectRun& operator=(const EffectRun&) = delete;

    ServiceEffect& Effect() { return effect_; }
    bool Ready() const { return initialised_; }

    void SetParam(const char* name, float value) {
        ffglqs::Param* p = effect_.GetParam(name);
        ASSERT_NE(p, nullptr) << name;
        p->SetValue(value);
    }

    // One frame at host time `seconds` into `target`, with the viewport over the target
    // or, when given, (0, 0, viewportWidth, viewportHeight) with the FFGL viewport resized
    // to match (a viewport larger than the target is clipped to it, which keeps big
    // render sizes cheap to test).
    FFResult Frame(const testsupport::HostTexture& input, const testsupport::HostTarget& target, double seconds,
                   int viewportWidth = 0, int viewportHeight = 0) {
        const int vw = viewportWidth > 0 ? viewportWidth : target.Width();
        const int vh = viewportHeight > 0 ? viewportHeight : target.Height();
        FFGLViewportStruct vp{0, 0, FFUInt32(vw), FFUInt32(vh)};
        effect_.Resize(&vp);
        effect_.SetTime(seconds);
        glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
        glViewport(0, 0, vw, vh);
        FFGLTextureStruct record = input.Record();
        FFGLTextureStruct* inputs[1] = {&record};
        ProcessOpenGLStruct frame{1, inputs, target.Fbo()};
        return effect_.ProcessOpenGL(&frame);
    }

    void Release() {
        if (initialised_) effect_.DeInitGL();
        initialised_ = false;
    }

private:
    ServiceEffect effect_;
    bool initialised_ = false;
};

// Pixel (x, y) of a read-back target, bottom row first.
inline Rgba PixelAt(const std::vector<float>& pixels, int width, int x, int y) {
    const float* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A texture's size, internal format and texels as floats, bottom row first.
struct TextureContents {
    int width = 0;
    int height = 0;
    GLint internalFormat = 0;
    std::vector<float> rgba;
    Rgba At(int x, int y) const { return PixelAt(rgba, width, x, y); }
};

inline TextureContents ReadTexture(GLuint texture) {
    TextureContents t;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &t.internalFormat);
    t.rgba.resize(size_t(t.width) * size_t(t.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, t.rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return t;
}

// A solid input picture; a fresh texture per frame lets tests tell the frames apart.
inline std::vector<float> Solid(int w, int h, const Rgba& c) { return testsupport::SolidPixels(w, h, c[0], c[1], c[2], c[3]); }

// Test fixture: the process's one GL context, current, with no GL error pending.
class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }
    void TearDown() override { EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR)); }
};

}  // namespace servicetest
