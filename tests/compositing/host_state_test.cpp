// A compositing host calls with premultiplied "over" blending and a scissor box on (often
// smaller than its target, when it crops the layer), and maybe a colour mask. The plugin's
// offscreen passes must not be touched by that state: inside the host's box the frames come
// out as with a clean host state, and the host finds its own values as it left them.
#include "framework/fx_base.h"
#include "tests/debris/debris_test_util.h"
#include "tests/support/egl_context.h"
#include "tests/support/keyed_subject.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Studio relief shades with the shaders' clock; by default that is the wall clock, which
// would make two renderings of the same frames differ. This program runs it on the host's
// time (decided once per process, so before any instance exists).
const bool kHostTimeClock = [] { return ::setenv("FX_DEMO_CLOCK", "1", 1) == 0; }();

using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::PluginLibrary;

constexpr int kFrames = 30;
// The per-fragment state a host may leave on, beyond what the common snapshot holds.
struct FragmentState {
    GLboolean blend = 0, scissor = 0, depth = 0, stencil = 0, cull = 0;
    std::array<GLint, 4> blendFunc{};  // src rgb, dst rgb, src alpha, dst alpha
    std::array<GLint, 4> scissorBox{};
    std::array<GLboolean, 4> colourMask{};
    bool operator==(const FragmentState& o) const {
        return blend == o.blend && scissor == o.scissor && depth == o.depth && stencil == o.stencil &&
               cull == o.cull && blendFunc == o.blendFunc && scissorBox == o.scissorBox && colourMask == o.colourMask;
    }
};

FragmentState CaptureFragmentState() {
    FragmentState s;
    s.blend = glIsEnabled(GL_BLEND);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.stencil = glIsEnabled(GL_STENCIL_TEST);
    s.cull = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendFunc[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendFunc[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendFunc[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendFunc[3]);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox.data());
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask.data());
    return s;
}

struct HostStateCase {
    const char* name;
    int width, height;
    float renderScale;           // "Full" draws straight into the host, "50%" through the scaled target
    std::array<int, 4> scissor;  // the host's box; a zero size means the whole viewport
    std::array<GLboolean, 4> colourMask;
    bool debris;                 // Scope "Person", Material "Fragment" (or `material`), Debris 1
    float material = 2.f;        // "Material" option: Fragment; 9 is Sparks, drawn into glow layers
};

void PrintTo(const HostStateCase& c, std::ostream* os) { *os << c.name; }

class CompositingHostState : public ::testing::TestWithParam<HostStateCase> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }

    // kFrames frames of the moving keyed subject with inertia, motion reveal and studio
    // relief (and debris when the case asks); `compositing` sets the host's state before
    // each call and checks it after. livePieces counts the pieces alive after each frame.
    std::vector<std::vector<float>> Render(bool compositing, std::vector<int>* livePieces = nullptr) {
        const HostStateCase& c = GetParam();
        const int w = c.width, h = c.height;
        HostTarget target(w, h);
        FFInstanceID inst = plugin.Instantiate(w, h);
        EXPECT_NE(inst, nullptr);
        std::vector<std::vector<float>> frames;
        if (!inst) return frames;
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Inertia", 2.f);
        plugin.SetParamByName(inst, "Motion_Mode", 1.f);
        plugin.SetParamByName(inst, "Studio_3D", 0.7f);
        plugin.SetParamByName(inst, "Render_Scale", c.renderScale);
        if (c.debris) {
            plugin.SetParamByName(inst, "Material", c.material);
            plugin.SetParamByName(inst, "Debris", 1.f);
        }
        for (int f = 0; f < kFrames; ++f) {
            HostTexture input(w, h, testsupport::KeyedSubject(w, h, f));
            target.Clear(0, 0, 0, 0);
            target.Bind();
            if (compositing) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_SCISSOR_TEST);
                if (c.scissor[2] > 0)
                    glScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
                else
                    glScissor(0, 0, w, h);
                glColorMask(c.colourMask[0], c.colourMask[1], c.colourMask[2], c.colourMask[3]);
            }
            const FragmentState before = CaptureFragmentState();
            const auto snapshot = testsupport::CaptureGLState();
            plugin.SetTime(inst, f / 60.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            EXPECT_TRUE(CaptureFragmentState() == before) << "frame " << f;
            EXPECT_TRUE(testsupport::CaptureGLState() == snapshot) << "frame " << f;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f;
            glDisable(GL_BLEND);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            frames.push_back(target.Read());
            if (livePieces && c.debris) {
                const debristest::Pieces pieces =
                    debristest::ReadPieces(testsupport::FrameworkOf(inst)->GetDebris().State());
                livePieces->push_back(int(std::count_if(pieces.begin(), pieces.end(),
                                                        [](const debristest::Piece& p) { return p.life > 0.f; })));
            }
        }
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        return frames;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(CompositingHostState, FramesMatchThoseOfACleanHostInsideTheBox) {
    ASSERT_TRUE(kHostTimeClock);
    const HostStateCase& c = GetParam();
    std::vector<int> livePieces;
    const auto clean = Render(false, &livePieces);
    const auto composited = Render(true);
    ASSERT_EQ(clean.size(), composited.size());
    if (c.debris) {
        // Otherwise the comparison would say nothing about the debris passes.
        EXPECT_GT(*std::max_element(livePieces.begin(), livePieces.end()), 4) << "too few pieces in flight";
    }
    // Over transparent black, "over" blending gives the drawn colour itself. Inside the
    // host's box, the channels it writes must be those of a clean host; the others keep
    // the host's own values.
    const int x0 = c.scissor[2] > 0 ? c.scissor[0] : 0, y0 = c.scissor[2] > 0 ? c.scissor[1] : 0;
    const int x1 = c.scissor[2] > 0 ? x0 + c.scissor[2] : c.width, y1 = c.scissor[2] > 0 ? y0 + c.scissor[3] : c.height;
    int differing = 0;
    float worst = 0.f;
    for (size_t f = 0; f < clean.size(); ++f) {
        float frameWorst = 0.f;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    if (!c.colourMask[size_t(ch)]) continue;
                    const size_t i = (size_t(y) * size_t(c.width) + size_t(x)) * 4 + size_t(ch);
                    frameWorst = std::fmax(frameWorst, std::fabs(clean[f][i] - composited[f][i]));
                }
        if (frameWorst > 0.f) ++differing;
        worst = std::fmax(worst, frameWorst);
    }
    EXPECT_EQ(differing, 0) << "of " << clean.size() << " frames; largest difference " << worst * 255.f << "/255";
}

constexpr std::array<GLboolean, 4> kAllChannels{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
constexpr std::array<GLboolean, 4> kNoAlpha{GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE};
constexpr std::array<GLboolean, 4> kNoGreen{GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE};

// Wide, so that the 480-texel-wide fields stay short; the debris cases are large enough
// for several 16-pixel bin tiles on each side of the box.
INSTANTIATE_TEST_SUITE_P(
    HostStates, CompositingHostState,
    ::testing::Values(HostStateCase{"full", 64, 16, 1.f, {}, kAllChannels, false},
                      HostStateCase{"half", 64, 16, 3.f, {}, kAllChannels, false},
                      HostStateCase{"alphaMasked", 64, 16, 1.f, {}, kNoAlpha, false},
                      HostStateCase{"croppedGreenMasked", 64, 16, 1.f, {16, 4, 32, 8}, kNoGreen, false},
                      HostStateCase{"debrisCropped", 128, 72, 1.f, {32, 18, 64, 36}, kAllChannels, true},
                      HostStateCase{"debrisCroppedGreenMaskedHalf", 128, 72, 3.f, {32, 18, 64, 36}, kNoGreen, true},
                      HostStateCase{"sparksGreenMasked", 128, 72, 1.f, {}, kNoGreen, true, 9.f}),
    [](const testing::TestParamInfo<HostStateCase>& info) { return std::string(info.param.name); });

// --- The host's box --------------------------------------------------------------------
//
// A host that crops a layer sets a scissor box smaller than its viewport, and its viewport
// may sit at an offset inside a larger framebuffer. Nothing outside the box may change,
// inside the viewport or outside it, whatever the plugin draws there (the debris bands set
// scissor boxes of their own, cut to the host's). Inside the box, the channels the host's
// colour mask lets through are those of a clean host's frame drawn over transparent black
// with "over" blending; the masked channels keep the host's values. The host also leaves
// per-draw-buffer state on buffers it does not draw into (blending off on buffer 2, a mask
// on buffer 3) and back-face culling on: the plugin's multi-target passes must not see
// them, and the host must find every value again. Its depth and stencil tests are on with
// functions that pass nothing: with no depth or stencil buffer (its framebuffer has none,
// nor has any target of the plugin's) GL passes both tests, so the plugin leaves them as
// the host set them, and the frames must still be the clean host's.

struct HostBoxCase {
    const char* name;
    float renderScale;  // "Full" draws straight into the host, "50%" through the scaled target
    bool debris;        // Scope "Person", Debris 1, `material`
    float material;     // 2 Fragment (body layers), 9 Sparks (glow layers)
};

void PrintTo(const HostBoxCase& c, std::ostream* os) { *os << c.name; }

// The host's framebuffer, its viewport inside it and its scissor box inside the viewport.
constexpr int kBoxTargetW = 160, kBoxTargetH = 100;
constexpr std::array<int, 4> kBoxViewport{16, 12, 128, 72};
constexpr std::array<int, 4> kBox{48, 30, 64, 36};
constexpr std::array<GLboolean, 4> kBoxMask{GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE};
// What the host's framebuffer holds outside the box before each frame: any byte the
// plugin writes there shows.
constexpr float kOutside[4] = {0.2f, 0.6f, 0.4f, 0.8f};

// Every per-fragment value a host may have set that the plugin's passes touch, with the
// indexed values of the first eight draw buffers.
struct HostFragmentValues {
    std::array<GLboolean, 7> caps{};
    std::array<GLint, 6> blendFunc{};
    std::array<GLint, 4> scissorBox{}, viewport{};
    std::array<GLboolean, 8> blendOn{};
    std::array<std::array<GLboolean, 4>, 8> masks{};
    GLint drawFbo = 0, readFbo = 0, vertexArray = 0;
    std::array<GLfloat, 4> clearColour{};
    bool operator==(const HostFragmentValues& o) const {
        return caps == o.caps && blendFunc == o.blendFunc && scissorBox == o.scissorBox && viewport == o.viewport &&
               blendOn == o.blendOn && masks == o.masks && drawFbo == o.drawFbo && readFbo == o.readFbo &&
               vertexArray == o.vertexArray && clearColour == o.clearColour;
    }
};

HostFragmentValues CaptureHostFragmentValues() {
    HostFragmentValues v;
    const GLenum caps[] = {GL_BLEND,     GL_SCISSOR_TEST,    GL_DEPTH_TEST,        GL_STENCIL_TEST,
                           GL_CULL_FACE, GL_COLOR_LOGIC_OP, GL_RASTERIZER_DISCARD};
    for (size_t i = 0; i < v.caps.size(); ++i) v.caps[i] = glIsEnabled(caps[i]);
    const GLenum funcs[] = {GL_BLEND_SRC_RGB,       GL_BLEND_DST_RGB,        GL_BLEND_SRC_ALPHA,
                            GL_BLEND_DST_ALPHA,     GL_BLEND_EQUATION_RGB,   GL_BLEND_EQUATION_ALPHA};
    for (size_t i = 0; i < v.blendFunc.size(); ++i) glGetIntegerv(funcs[i], &v.blendFunc[i]);
    glGetIntegerv(GL_SCISSOR_BOX, v.scissorBox.data());
    glGetIntegerv(GL_VIEWPORT, v.viewport.data());
    for (GLuint b = 0; b < 8; ++b) {
        v.blendOn[b] = glIsEnabledi(GL_BLEND, b);
        glGetBooleani_v(GL_COLOR_WRITEMASK, b, v.masks[b].data());
    }
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v.drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v.readFbo);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &v.vertexArray);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, v.clearColour.data());
    return v;
}

class CompositingHostBox : public ::testing::TestWithParam<HostBoxCase> {
protected:
    static void SetUpTestSuite() { testsupport::MainContext(); }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }

    // kFrames frames of the moving keyed subject into the viewport of the larger target.
    // A clean host clears the target to transparent black and leaves the default state; a
    // cropping host fills it with kOutside, clears its box to transparent black and sets
    // the box, blending, the mask and the rest before each call, and checks every value
    // after it. livePieces counts the pieces alive after each frame.
    std::vector<std::vector<unsigned char>> Render(bool cropping, std::vector<int>* livePieces = nullptr) {
        const HostBoxCase& c = GetParam();
        const int w = kBoxViewport[2], h = kBoxViewport[3];
        HostTarget target(kBoxTargetW, kBoxTargetH);
        FFInstanceID inst = plugin.Instantiate(w, h, kBoxViewport[0], kBoxViewport[1]);
        EXPECT_NE(inst, nullptr);
        std::vector<std::vector<unsigned char>> frames;
        if (!inst) return frames;
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Inertia", 2.f);
        plugin.SetParamByName(inst, "Motion_Mode", 1.f);
        plugin.SetParamByName(inst, "Studio_3D", 0.7f);
        plugin.SetParamByName(inst, "Render_Scale", c.renderScale);
        if (c.debris) {
            plugin.SetParamByName(inst, "Material", c.material);
            plugin.SetParamByName(inst, "Debris", 1.f);
        }
        GLuint hostArray = 0;
        glGenVertexArrays(1, &hostArray);
        for (int f = 0; f < kFrames; ++f) {
            HostTexture input(w, h, testsupport::KeyedSubject(w, h, f));
            target.Bind();
            if (cropping) {
                target.Clear(kOutside[0], kOutside[1], kOutside[2], kOutside[3]);
                glEnable(GL_SCISSOR_TEST);
                glScissor(kBox[0], kBox[1], kBox[2], kBox[3]);
                glClearColor(0.f, 0.f, 0.f, 0.f);
                glClear(GL_COLOR_BUFFER_BIT);
                glClearColor(0.3f, 0.1f, 0.7f, 0.9f);
                glViewport(kBoxViewport[0], kBoxViewport[1], kBoxViewport[2], kBoxViewport[3]);
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glDisablei(GL_BLEND, 2);
                glColorMask(kBoxMask[0], kBoxMask[1], kBoxMask[2], kBoxMask[3]);
                glColorMaski(3, GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE);
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_NEVER);
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_NEVER, 0, 0xFFu);
                glEnable(GL_CULL_FACE);
                glBindVertexArray(hostArray);
            } else {
                target.Clear(0.f, 0.f, 0.f, 0.f);
                glViewport(kBoxViewport[0], kBoxViewport[1], kBoxViewport[2], kBoxViewport[3]);
            }
            const HostFragmentValues before = CaptureHostFragmentValues();
            plugin.SetTime(inst, f / 60.0);
            EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
            EXPECT_TRUE(CaptureHostFragmentValues() == before) << "frame " << f;
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "frame " << f;
            glDisable(GL_BLEND);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDisable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 0, 0xFFu);
            glDisable(GL_CULL_FACE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(0.f, 0.f, 0.f, 0.f);
            glBindVertexArray(0);
            frames.push_back(target.ReadBytes());
            if (livePieces && c.debris) {
                const debristest::Pieces pieces =
                    debristest::ReadPieces(testsupport::FrameworkOf(inst)->GetDebris().State());
                livePieces->push_back(int(std::count_if(pieces.begin(), pieces.end(),
                                                        [](const debristest::Piece& p) { return p.life > 0.f; })));
            }
        }
        glDeleteVertexArrays(1, &hostArray);
        EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        return frames;
    }

    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

TEST_P(CompositingHostBox, NothingOutsideTheHostsBoxChangesAndInsideIsTheCleanFrame) {
    ASSERT_TRUE(kHostTimeClock);
    const HostBoxCase& c = GetParam();
    std::vector<int> livePieces;
    const auto clean = Render(false, &livePieces);
    const auto cropped = Render(true);
    ASSERT_EQ(clean.size(), size_t(kFrames));
    ASSERT_EQ(cropped.size(), size_t(kFrames));
    if (c.debris) {
        // Otherwise the comparison would say nothing about the debris passes.
        EXPECT_GT(*std::max_element(livePieces.begin(), livePieces.end()), 4) << "too few pieces in flight";
    }
    unsigned char outside[4];
    for (int ch = 0; ch < 4; ++ch) outside[ch] = (unsigned char)std::lround(kOutside[ch] * 255.f);
    // The clean frames must have drawn something into the box, or the inside check is empty.
    long cleanInside = 0;
    long changedOutside = 0, differingInside = 0, writtenMasked = 0;
    int worstOutside = 0, worstInside = 0;
    std::string firstOutside;
    for (size_t f = 0; f < clean.size(); ++f)
        for (int y = 0; y < kBoxTargetH; ++y)
            for (int x = 0; x < kBoxTargetW; ++x) {
                const bool inside = x >= kBox[0] && x < kBox[0] + kBox[2] && y >= kBox[1] && y < kBox[1] + kBox[3];
                for (int ch = 0; ch < 4; ++ch) {
                    const size_t i = (size_t(y) * kBoxTargetW + size_t(x)) * 4 + size_t(ch);
                    const int got = cropped[f][i];
                    if (!inside) {
                        if (got != outside[ch]) {
                            if (firstOutside.empty())
                                firstOutside = "frame " + std::to_string(f) + " pixel (" + std::to_string(x) + ", " +
                                               std::to_string(y) + ") channel " + std::to_string(ch) + ": " +
                                               std::to_string(got) + " instead of " + std::to_string(outside[ch]);
                            ++changedOutside;
                            worstOutside = std::max(worstOutside, std::abs(got - int(outside[ch])));
                        }
                    } else if (!kBoxMask[size_t(ch)]) {
                        if (got != 0) ++writtenMasked;
                    } else {
                        cleanInside += clean[f][i] != 0;
                        if (got != clean[f][i]) {
                            ++differingInside;
                            worstInside = std::max(worstInside, std::abs(got - int(clean[f][i])));
                        }
                    }
                }
            }
    EXPECT_GT(cleanInside, 0) << "the clean frames drew nothing inside the box";
    EXPECT_EQ(changedOutside, 0) << "channel values changed outside the host's scissor box (largest change "
                                 << worstOutside << "/255); first: " << firstOutside;
    EXPECT_EQ(writtenMasked, 0) << "channel values written inside the box through the host's colour mask";
    EXPECT_EQ(differingInside, 0) << "channel values inside the box differ from a clean host's frame (largest "
                                  << worstInside << "/255)";
}

INSTANTIATE_TEST_SUITE_P(
    HostBoxes, CompositingHostBox,
    ::testing::Values(HostBoxCase{"debrisFragment", 1.f, true, 2.f}, HostBoxCase{"debrisSparksHalf", 3.f, true, 9.f},
                      HostBoxCase{"everyFeatureNoDebris", 1.f, false, 0.f}),
    [](const testing::TestParamInfo<HostBoxCase>& info) { return std::string(info.param.name); });

}  // namespace
