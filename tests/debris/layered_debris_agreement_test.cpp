// The layered debris render against the faithful one on the built-in demo clip (the walk,
// the swing and the throw that sheds the most), pieces shed by the figure itself, for every
// material: two instances of the plugin, one held to the faithful debris render, draw the
// same frames into host framebuffers of 8 bits and of half floats per channel, and every
// channel must agree within 1/255.
//
// At the smallest sizes the two renders agree even where they sample a piece a hair apart:
// the clips here are the smallest found where such a miss shows (a piece's nearly
// transparent atlas texels turned a sub-texel move into tens of levels), so a render that
// samples a piece elsewhere than the faithful pass, or amplifies the atlas's 8-bit steps,
// fails here.
#include "framework/fx_base.h"
#include "tests/debris/debris_test_util.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"
#include "tools/ffgl-render/demo_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testsupport::FrameworkOf;
using testsupport::PluginLibrary;

// Both instances draw at the host's times, not the wall clock's. Read once per process.
const bool kDemoClockSet = [] {
    ::setenv("FX_DEMO_CLOCK", "1", 1);
    return true;
}();

struct Clip {
    const char* name;
    float material;  // the Material parameter's option
    int width, height;
    double start;  // seconds into the demo clip
    int frames;
    GLenum format;
};

// Material options: 2 Fragment, 3 Solid, 4 Leaf Paper, 5 Water, 6 Viscous, 7 Gas Fire,
// 8 Light, 9 Sparks, 10 Sand Dust, 11 Digital. The throw starts at 3 s; from 2.7 s the
// swing and the throw shed pieces that are in flight by the last frames.
const Clip kClips[] = {
    {"GasFire_8bit", 7.f, 480, 270, 2.7, 7, GL_RGBA8},
    {"GasFire_halfFloat", 7.f, 480, 270, 2.7, 7, GL_RGBA16F},
    {"Fragment_8bit", 2.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"Fragment_halfFloat", 2.f, 320, 180, 2.8, 5, GL_RGBA16F},
    {"Solid", 3.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"LeafPaper", 4.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"Water", 5.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"Viscous", 6.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"Light", 8.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"Sparks", 9.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"SandDust", 10.f, 320, 180, 2.8, 5, GL_RGBA8},
    {"Digital", 11.f, 320, 180, 2.8, 5, GL_RGBA8},
};

// The demo frame as the host hands it over: premultiplied, bottom row first.
std::vector<float> DemoFrame(int width, int height, double seconds) {
    const ffglrender::Image image = ffglrender::DrawDemoFrame(width, height, seconds);
    std::vector<float> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 4; ++i)
            pixels[size_t(y) * size_t(width) * 4 + size_t(i)] =
                float(image.rgba[size_t(height - 1 - y) * size_t(width) * 4 + size_t(i)]) / 255.f;
    return pixels;
}

class LayeredDebrisAgreement : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override { testsupport::MakeMainContextCurrent(); }
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(LayeredDebrisAgreement, StaysWithinOneStepOfTheFaithfulRender) {
    ASSERT_TRUE(kDemoClockSet);
    const Clip& clip = GetParam();
    const FFInstanceID faithful = plugin.Instantiate(FFUInt32(clip.width), FFUInt32(clip.height));
    const FFInstanceID layered = plugin.Instantiate(FFUInt32(clip.width), FFUInt32(clip.height));
    ASSERT_TRUE(faithful && layered && FrameworkOf(faithful) && FrameworkOf(layered));
    FrameworkOf(faithful)->DebrisForTesting().UseFaithfulRenderForTesting(true);
    for (FFInstanceID id : {faithful, layered}) {
        plugin.SetParamByName(id, "Scope", 1.f);  // Person: pieces break off the figure's outline
        plugin.SetParamByName(id, "Debris", 1.f);
        plugin.SetParamByName(id, "Material", clip.material);
    }
    testsupport::HostTarget targets[2] = {testsupport::HostTarget(clip.width, clip.height, clip.format),
                                          testsupport::HostTarget(clip.width, clip.height, clip.format)};
    float worst = 0.f;
    int worstFrame = -1;
    bool layeredDrew = true;
    for (int frame = 0; frame < clip.frames; ++frame) {
        const double seconds = clip.start + frame / 30.0;
        testsupport::HostTexture input(clip.width, clip.height, DemoFrame(clip.width, clip.height, seconds));
        std::vector<float> out[2];
        const FFInstanceID order[2] = {faithful, layered};
        for (int k = 0; k < 2; ++k) {
            targets[k].Bind();
            targets[k].Clear(0, 0, 0, 0);
            plugin.SetTime(order[k], seconds);
            ASSERT_EQ(plugin.Process(order[k], &input.Record(), targets[k].Fbo()), FFUInt32(FF_SUCCESS));
            out[k] = targets[k].Read();
        }
        // Once the programs are built, every frame with pieces is the layered pass's.
        if (frame >= 2) layeredDrew = layeredDrew && FrameworkOf(layered)->GetDebris().LayeredRenderUsedLast();
        for (size_t i = 0; i < out[0].size(); ++i) {
            // Bytes read back as floats are k / 255 exactly; half floats are compared as they are.
            float d = std::fabs(out[0][i] - out[1][i]) * 255.f;
            if (clip.format == GL_RGBA8) d = std::round(d);
            if (d > worst) worst = d, worstFrame = frame;
        }
    }
    int living = 0;
    for (const debristest::Piece& p : debristest::ReadPieces(FrameworkOf(layered)->GetDebris().State()))
        living += p.life > 0.f ? 1 : 0;
    plugin.Deinstantiate(faithful);
    plugin.Deinstantiate(layered);
    EXPECT_TRUE(layeredDrew) << "the layered pass did not draw every frame: nothing would be compared";
    EXPECT_GE(living, 4) << "too few pieces in flight for the clip to tell anything";
    EXPECT_LE(worst, 1.f) << "the layered render strays by " << worst << "/255 in frame " << worstFrame;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(DemoClip, LayeredDebrisAgreement, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
