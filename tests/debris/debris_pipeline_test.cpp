// The debris through the frame pipeline, as a host drives the plugin: a keyed subject
// (alpha) with "Scope" at "Person". The plugin code is linked into this program so the
// tests can read the state and atlas textures behind an instance.
#include "framework/fx_base.h"
#include "ffgl/shared_target_pool.h"
#include "tests/debris/debris_test_util.h"
#include "tests/debris/program_keeper.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using debristest::Piece;
using debristest::Pieces;
using testsupport::HostTarget;
using testsupport::HostTexture;
using testsupport::FrameworkOf;
using testsupport::PluginLibrary;

// The size is small so that tests can read back and compare whole frames. Subject's positions and
// the Swing path are in pixels of a frame this high.
constexpr int kW = 48, kH = 27;
// Values of the "Material" parameter, not rows of kMaterialTable. The ageing checks below take row
// 0 for kFragment and row 1 for kSolid, two less than the option.
constexpr float kFragment = 2.f, kAuto = 1.f, kNone = 0.f, kSolid = 3.f;

// An opaque orange disc of radius 7 pixels at (cx, 13) on a transparent background.
std::vector<float> Subject(float cx, int w = kW, int h = kH) {
    std::vector<float> p(size_t(w) * h * 4, 0.f);
    // Positions and radius are given for a frame 27 pixels high and scaled from there, so a
    // resized frame shows the same picture. At a height of 36 the scale is 1.333 and the disc's
    // radius about 9.3 pixels.
    const float scale = float(h) / float(kH);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances are taken between pixel centres and the disc's centre in unscaled pixels.
            // The height 13.5 is the middle of row 13 and of the 27-row frame.
            const float d = std::hypot((x + 0.5f) / scale - cx, (y + 0.5f) / scale - 13.5f);
            // A soft edge one pixel wide: alpha is 1 up to a distance of 6.5, 0.5 at 7 and 0 from
            // 7.5 on.
            const float a = std::clamp(7.5f - d, 0.f, 1.f);
            float* px = &p[(size_t(y) * w + x) * 4];
            // The colour is multiplied by alpha, so edge pixels are premultiplied like the rest of
            // the picture.
            px[0] = 0.9f * a, px[1] = 0.5f * a, px[2] = 0.2f * a, px[3] = a;
        }
    return p;
}


// Tests make instances with NewInstance, drive them with Frame and look behind them with
// FrameworkOf. Each test deinstantiates what it made; only the keeper is shared between tests.
class DebrisPipeline : public ::testing::Test {
protected:
    // One instance that has drawn debris lives through the whole suite, so the program
    // cache keeps every program compiled once for all the instances the tests make.
    static void SetUpTestSuite() { keeper = new debristest::ProgramKeeper(kW, kH, kFragment, Subject(20.f)); }
    static void TearDownTestSuite() {
        delete keeper;
        keeper = nullptr;
    }
    // Static because the suite hooks run without a fixture object.
    static debristest::ProgramKeeper* keeper;

    // The context has to be current before the test body makes its textures and targets. Errors
    // left over from earlier GL work are drained so that a later glGetError check reports this
    // test's own.
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
    }

    // Gives an instance with the subject keyed, unscaled rendering and full debris, so the
    // material alone decides whether pieces appear. A failed creation is reported with EXPECT
    // because ASSERT cannot be used in a function that returns a value. The caller must
    // deinstantiate the result.
    FFInstanceID NewInstance(float material, int w = kW, int h = kH) {
        FFInstanceID inst = plugin.Instantiate(FFUInt32(w), FFUInt32(h));
        EXPECT_NE(inst, nullptr);
        plugin.SetParamByName(inst, "Scope", 1.f);
        plugin.SetParamByName(inst, "Render_Scale", 1.f);
        plugin.SetParamByName(inst, "Debris", 1.f);
        plugin.SetParamByName(inst, "Material", material);
        return inst;
    }

    // One host frame at 30 fps with the subject at cx; returns the host framebuffer.
    std::vector<float> Frame(FFInstanceID inst, float cx, int frame, HostTarget& target) {
        // The input takes the target's size, so a larger target gets the subject drawn larger
        // rather than a small picture in a corner. The texture lives for this one call.
        HostTexture input(target.Width(), target.Height(), Subject(cx, target.Width(), target.Height()));
        target.Bind();
        // Cleared to transparent, so nothing from the previous frame or from another instance
        // sharing the target is left in what Read returns.
        target.Clear(0, 0, 0, 0);
        // Host time comes from the frame number alone. Callers raise it by one per call for a
        // steady step; passing the same number twice repeats the same host time.
        plugin.SetTime(inst, frame / 30.0);
        EXPECT_EQ(plugin.Process(inst, &input.Record(), target.Fbo()), FF_SUCCESS);
        return target.Read();
    }

    // Where the subject is at a frame: it swings to and fro between x = 12 and 36, four
    // pixels a frame.
    float Swing(int frame) const { return 12.f + 24.f * std::fabs(std::fmod(frame * 4.f / 24.f, 2.f) - 1.f); }

    // Uses the plugin code linked into this program, which lets FrameworkOf reach the FXBase
    // object behind an instance handle.
    PluginLibrary plugin{PluginLibrary::InProcessTag{}};
};

debristest::ProgramKeeper* DebrisPipeline::keeper = nullptr;

// Counts pieces whose life is above zero; a life of zero or less means the piece is dead.
int Living(const Pieces& pieces) {
    int n = 0;
    for (const auto& p : pieces) n += p.life > 0 ? 1 : 0;
    return n;
}

// Exact comparison without tolerance, for states that must be untouched or computed identically.
bool SameBits(const fieldtest::Field& a, const fieldtest::Field& b) { return a.rgba == b.rgba; }

// The atlas tile of piece i: 32 × 32 RGBA floats.
std::vector<float> Tile(const fieldtest::Field& atlas, int i) {
    std::vector<float> t;
    // The atlas holds twelve tiles in a row, in piece order. Piece 14 is in column 2 of row 1, so
    // its tile starts at texel (64, 32).
    const int tx = (i % 12) * 32, ty = (i / 12) * 32;
    for (int y = ty; y < ty + 32; ++y)
        for (int x = tx; x < tx + 32; ++x)
            for (int c = 0; c < 4; ++c) t.push_back(atlas.At(x, y, c));
    return t;
}

// The debris is switched on in the middle of a run, which separates what creation does from what
// the first simulated step does. Programs and state must appear on the first frame that needs them
// and not before.
TEST_F(DebrisPipeline, FirstActiveFrameCompilesAndStartsWithAllPiecesDead) {
    HostTarget target(kW, kH);
    FFInstanceID inst = NewInstance(kNone);
    FXBase* fx = FrameworkOf(inst);
    EXPECT_FALSE(fx->GetDebris().ProgramsReady()) << "nothing is compiled at GL initialisation";
    int frame = 0;
    // The subject moves while the debris is off, and the frame number runs on past the loop. The
    // first active frame therefore sees it go from x = 16 at frame 5 to x = 12 at frame 6, which
    // is motion enough to shed.
    for (; frame < 6; ++frame) Frame(inst, Swing(frame), frame, target);
    EXPECT_FALSE(fx->GetDebris().ProgramsReady()) << "nor while the debris is off";
    EXPECT_FALSE(fx->GetDebris().State().Exist());
    EXPECT_EQ(fx->GetDebris().FrameCount(), 0u);

    plugin.SetParamByName(inst, "Material", kFragment);
    Frame(inst, Swing(frame), frame, target);
    EXPECT_TRUE(fx->UsedDebrisTarget());
    EXPECT_TRUE(fx->GetDebris().ProgramsReady());
    EXPECT_EQ(fx->GetDebris().FrameCount(), 1u);
    EXPECT_EQ(fx->GetDebris().Width(), kW);
    EXPECT_EQ(fx->GetDebris().Height(), kH);

    const Pieces pieces = debristest::ReadPieces(fx->GetDebris().State());
    const fieldtest::Field atlas = fieldtest::Read(fx->GetDebris().State().AtlasTexture());
    int born = 0;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        const Piece& p = pieces[size_t(i)];
        // A spawned value of exactly 1 marks a piece born in this very step. It must have its full
        // life, with no ageing taken off yet.
        if (p.spawned == 1.f) {
            ++born;
            EXPECT_EQ(p.life, 1.f);
            continue;
        }
        // Never alive: the cleared state (a dead piece reads its life-span scale as 1).
        for (int c = 0; c < 16; ++c) {
            if (c != 11) {
                ASSERT_EQ(p.Data()[c], 0.f) << "piece " << i << " value " << c;
            }
        }
        // The tile of a piece that was not born must be cleared too, so no leftover texture memory
        // can be shown as a piece.
        for (float v : Tile(atlas, i)) ASSERT_EQ(v, 0.f) << "tile of piece " << i;
    }
    EXPECT_GT(born, 0) << "the swinging subject sheds on the first active frame";
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, StillSubjectShedsNothingAndDrawsAsWithoutDebris) {
    HostTarget target(kW, kH);
    FFInstanceID plain = NewInstance(kNone);
    FFInstanceID inst = NewInstance(kFragment);
    for (int frame = 0; frame < 8; ++frame) {
        const auto expected = Frame(plain, 24.f, frame, target);
        const auto out = Frame(inst, 24.f, frame, target);
        // Without this check a switched-off debris would pass the comparison below trivially.
        ASSERT_TRUE(FrameworkOf(inst)->UsedDebrisTarget());
        // The debris frame passes through its own picture and render pass before it reaches the
        // host, so a difference of one and a half 8-bit steps is allowed.
        for (size_t k = 0; k < out.size(); ++k) ASSERT_NEAR(out[k], expected[k], 1.5f / 255.f) << "value " << k;
    }
    EXPECT_EQ(FrameworkOf(inst)->GetDebris().FrameCount(), 8u);
    EXPECT_EQ(Living(debristest::ReadPieces(FrameworkOf(inst)->GetDebris().State())), 0);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(plain), FF_SUCCESS);
}

TEST_F(DebrisPipeline, MovingSubjectShedsWhereItsPictureIsOpaque) {
    HostTarget target(kW, kH);
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    int births = 0;
    for (int frame = 0; frame < 12; ++frame) {
        Frame(inst, Swing(frame), frame, target);
        const Pieces pieces = debristest::ReadPieces(fx->GetDebris().State());
        const fieldtest::Field picture = fieldtest::Read(fx->GetDebris().PictureTexture());
        for (const auto& p : pieces) {
            // A piece moves after its birth, so its position can be compared with the picture only
            // in the frame that spawned it.
            if (p.spawned != 1.f) continue;
            ++births;
            // Bilinear alpha of the main-pass picture at the birth position, with a little
            // room for the sampler's rounding.
            const float fx0 = p.px * kW - 0.5f, fy0 = p.py * kH - 0.5f;
            // Reproduces a bilinear lookup with clamped edges. A position px of 0.5 gives 23.5, so
            // columns 23 and 24 are mixed half and half; beyond the border both columns fall on
            // the edge pixel.
            const int x0 = std::clamp(int(std::floor(fx0)), 0, kW - 1), y0 = std::clamp(int(std::floor(fy0)), 0, kH - 1);
            const int x1 = std::min(x0 + 1, kW - 1), y1 = std::min(y0 + 1, kH - 1);
            const float tx = std::clamp(fx0 - float(x0), 0.f, 1.f), ty = std::clamp(fy0 - float(y0), 0.f, 1.f);
            const float a = (picture.At(x0, y0, 3) * (1 - tx) + picture.At(x1, y0, 3) * tx) * (1 - ty) +
                            (picture.At(x0, y1, 3) * (1 - tx) + picture.At(x1, y1, 3) * tx) * ty;
            // Births need a picture alpha of at least 0.6; the 0.02 is the room for rounding.
            EXPECT_GE(a, 0.6f - 0.02f) << "born at " << p.px << "," << p.py;
        }
    }
    // Guards against a run in which hardly any piece was born and the loop above checked next to
    // nothing.
    EXPECT_GT(births, 5);
    // The pieces in flight show in the host's framebuffer, over the transparent surround.
    FFInstanceID plain = NewInstance(kNone);
    std::vector<float> out, expected;
    for (int frame = 12; frame < 14; ++frame) {
        expected = Frame(plain, Swing(frame), frame, target);
        out = Frame(inst, Swing(frame), frame, target);
    }
    // Pieces must still be alive here, otherwise the count of changed pixels below would have
    // nothing to find.
    ASSERT_GT(Living(debristest::ReadPieces(fx->GetDebris().State())), 0);
    int changed = 0;
    // The loop starts at 3 and steps by 4, so it looks at alpha alone. A piece over the
    // transparent surround raises alpha there, and a change of more than four 8-bit steps counts
    // as visible.
    for (size_t k = 3; k < out.size(); k += 4) changed += std::fabs(out[k] - expected[k]) > 4.f / 255.f ? 1 : 0;
    EXPECT_GT(changed, 0);
    EXPECT_EQ(plugin.Deinstantiate(plain), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

// Both ways of switching the debris off are tried, the material and the amount. The pieces must
// stand still meanwhile and then go on from where they were, without catching up on the time that
// passed.
TEST_F(DebrisPipeline, MaterialNoneFreezesThePiecesAndSwitchingBackContinues) {
    HostTarget target(kW, kH);
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    int frame = 0;
    for (; frame < 8; ++frame) Frame(inst, Swing(frame), frame, target);
    const Pieces before = debristest::ReadPieces(fx->GetDebris().State());
    const fieldtest::Field atlasBefore = fieldtest::Read(fx->GetDebris().State().AtlasTexture());
    ASSERT_GT(Living(before), 0);
    const auto count = fx->GetDebris().FrameCount();

    plugin.SetParamByName(inst, "Material", kNone);
    // The frame number advances with the loop, so host time and the subject move on while the
    // pieces are frozen.
    for (int i = 0; i < 3; ++i, ++frame) {
        Frame(inst, Swing(frame), frame, target);
        EXPECT_FALSE(fx->UsedDebrisTarget());
    }
    plugin.SetParamByName(inst, "Material", kFragment);
    plugin.SetParamByName(inst, "Debris", 0.001f);  // at the threshold: still off
    Frame(inst, Swing(frame), frame, target);
    ++frame;
    EXPECT_FALSE(fx->UsedDebrisTarget());
    // The step count stands still as well: none of the four frames without debris may have run a
    // simulation step.
    EXPECT_EQ(fx->GetDebris().FrameCount(), count);
    const Pieces frozen = debristest::ReadPieces(fx->GetDebris().State());
    for (int i = 0; i < debris::kPieceCount; ++i)
        for (int c = 0; c < 16; ++c) ASSERT_EQ(frozen[size_t(i)].Data()[c], before[size_t(i)].Data()[c]);
    // The atlas must stay as it was, or the frozen pieces would come back with other pictures.
    EXPECT_TRUE(SameBits(atlasBefore, fieldtest::Read(fx->GetDebris().State().AtlasTexture())));

    plugin.SetParamByName(inst, "Debris", 1.f);
    Frame(inst, Swing(frame), frame, target);
    const Pieces after = debristest::ReadPieces(fx->GetDebris().State());
    const float dt = fx->GetFrameDt();
    int continued = 0;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        const Piece &b = before[size_t(i)], &a = after[size_t(i)];
        // Pieces that were dead before or died in this step have no ageing to compare.
        if (b.life <= 0 || a.life <= 0) continue;
        ++continued;
        // Exactly one step of ageing is expected although five frames have passed. If dt were 1/30
        // and the life span, mLife times lifeS, were 2 seconds, life would fall by 0.0167; ageing
        // through the pause would take off five times as much.
        EXPECT_NEAR(a.life, b.life - dt / (debris::kMaterialTable[0].mLife * b.lifeS), 1e-5f);
        // The value sd is carried unchanged from step to step, so an equal one shows that this is
        // still the same piece and not a new birth in its slot.
        EXPECT_EQ(a.sd, b.sd);
    }
    EXPECT_GT(continued, 0);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, MaterialChangeKeepsLivingPiecesUnderTheNewConstants) {
    HostTarget target(kW, kH);
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    int frame = 0;
    for (; frame < 8; ++frame) Frame(inst, Swing(frame), frame, target);
    const Pieces before = debristest::ReadPieces(fx->GetDebris().State());
    ASSERT_GT(Living(before), 0);
    plugin.SetParamByName(inst, "Material", kSolid);
    Frame(inst, Swing(frame), frame, target);
    const Pieces after = debristest::ReadPieces(fx->GetDebris().State());
    const float dt = fx->GetFrameDt();
    int kept = 0;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        const Piece &b = before[size_t(i)], &a = after[size_t(i)];
        if (b.life <= 0 || a.life <= 0) continue;
        ++kept;
        // The step after the change already uses the life span of row 1, while the piece's own
        // scale lifeS stays the one it was born with.
        EXPECT_NEAR(a.life, b.life - dt / (debris::kMaterialTable[1].mLife * b.lifeS), 1e-5f) << "ages as Solid";
        EXPECT_EQ(a.sd, b.sd);
        // What was fixed at birth must not be recomputed from the new material.
        EXPECT_EQ(a.size, b.size);
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, AutoIsFragmentForTheColourGrade) {
    HostTarget target(kW, kH);
    FFInstanceID autoInst = NewInstance(kAuto);
    FFInstanceID fragInst = NewInstance(kFragment);
    for (int frame = 0; frame < 10; ++frame) {
        const auto outAuto = Frame(autoInst, Swing(frame), frame, target);
        const auto outFrag = Frame(fragInst, Swing(frame), frame, target);
        // Both instances get the same input at the same times, so the frames must agree exactly
        // and not just within a tolerance.
        ASSERT_EQ(outAuto, outFrag) << "frame " << frame;
        // The state is compared as well as the picture, so a difference that does not show yet is
        // caught in the frame where it arises.
        for (int k = 0; k < debris::kStateTextures; ++k)
            ASSERT_TRUE(SameBits(fieldtest::Read(FrameworkOf(autoInst)->GetDebris().State().StateTexture(k)),
                                 fieldtest::Read(FrameworkOf(fragInst)->GetDebris().State().StateTexture(k))));
    }
    // Two runs without a living piece would also be equal, so some must exist.
    EXPECT_GT(Living(debristest::ReadPieces(FrameworkOf(autoInst)->GetDebris().State())), 0);
    EXPECT_EQ(plugin.Deinstantiate(autoInst), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(fragInst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, AFrameSizeChangeKeepsPiecesAndAtlas) {
    HostTarget small(kW, kH), large(64, 36);  // same aspect, so the fields stay
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    int frame = 0;
    for (; frame < 8; ++frame) Frame(inst, Swing(frame), frame, small);
    const Pieces before = debristest::ReadPieces(fx->GetDebris().State());
    const fieldtest::Field atlasBefore = fieldtest::Read(fx->GetDebris().State().AtlasTexture());
    ASSERT_GT(Living(before), 0);

    // The host announces the new size first; the next frame then draws into the larger target,
    // with the subject scaled to match.
    plugin.Resize(inst, 64, 36);
    Frame(inst, Swing(frame), frame, large);
    EXPECT_TRUE(fx->UsedDebrisTarget());
    EXPECT_EQ(fx->GetDebris().Width(), 64);
    EXPECT_EQ(fx->GetDebris().Height(), 36);
    const Pieces after = debristest::ReadPieces(fx->GetDebris().State());
    const fieldtest::Field atlasAfter = fieldtest::Read(fx->GetDebris().State().AtlasTexture());
    const float dt = fx->GetFrameDt();
    int kept = 0;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        const Piece &b = before[size_t(i)], &a = after[size_t(i)];
        // A birth in this step writes a new tile into its slot, so only the other pieces must have
        // kept theirs. The tile comparison comes before the life check and so covers dead pieces
        // too.
        if (a.spawned == 1.f) continue;
        EXPECT_EQ(Tile(atlasAfter, i), Tile(atlasBefore, i)) << "tile of piece " << i;
        if (b.life <= 0 || a.life <= 0) continue;
        ++kept;
        EXPECT_NEAR(a.life, b.life - dt / (debris::kMaterialTable[0].mLife * b.lifeS), 1e-5f);
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, APieceHasItsAtlasTileInItsBirthFrame) {
    HostTarget target(kW, kH);
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    int checked = 0;
    for (int frame = 0; frame < 10; ++frame) {
        // Before the first active frame there is no atlas to read. The empty field stands for
        // that, and the comparison with the previous frame is skipped for it.
        const fieldtest::Field atlasBefore = fx->GetDebris().State().Exist()
                                                 ? fieldtest::Read(fx->GetDebris().State().AtlasTexture())
                                                 : fieldtest::Field{};
        Frame(inst, Swing(frame), frame, target);
        const Pieces pieces = debristest::ReadPieces(fx->GetDebris().State());
        const fieldtest::Field atlas = fieldtest::Read(fx->GetDebris().State().AtlasTexture());
        const fieldtest::Field picture = fieldtest::Read(fx->GetDebris().PictureTexture());
        const float aspect = float(kW) / float(kH);
        for (int i = 0; i < debris::kPieceCount; ++i) {
            const Piece& p = pieces[size_t(i)];
            if (p.spawned != 1.f) {
                if (!atlasBefore.rgba.empty()) {
                    // A birth may write its own tile only; the tiles of pieces not born in this
                    // frame must stay exactly as they were.
                    ASSERT_EQ(Tile(atlas, i), Tile(atlasBefore, i)) << "piece " << i;
                }
                continue;
            }
            // Texels of the tile against the picture at the patch around the birth position.
            for (int ty = 4; ty < 32; ty += 9)
                for (int tx = 4; tx < 32; tx += 9) {
                    // Maps a texel centre to -1..1 across the tile. The loops visit texels 4, 13,
                    // 22 and 31 in each direction: texel 4 gives -0.719 and texel 31 gives 0.969,
                    // so sixteen points cover most of the tile.
                    const float lx = (tx + 0.5f) / 32.f * 2 - 1, ly = (ty + 0.5f) / 32.f * 2 - 1;
                    // The size is half the patch's height as a fraction of the frame height.
                    // Dividing by the aspect in x keeps the patch square in pixels.
                    const float u = p.px + lx * p.size / aspect, v = p.py + ly * p.size;
                    // Clamped to the outermost pixel centres, so a patch that reaches past the
                    // frame repeats its edge.
                    const float fx0 = std::clamp(u * kW - 0.5f, 0.f, kW - 1.f), fy0 = std::clamp(v * kH - 0.5f, 0.f, kH - 1.f);
                    const int x0 = int(fx0), y0 = int(fy0), x1 = std::min(x0 + 1, kW - 1), y1 = std::min(y0 + 1, kH - 1);
                    const float wx = fx0 - x0, wy = fy0 - y0;
                    for (int c = 0; c < 4; ++c) {
                        const float expected = (picture.At(x0, y0, c) * (1 - wx) + picture.At(x1, y0, c) * wx) * (1 - wy) +
                                               (picture.At(x0, y1, c) * (1 - wx) + picture.At(x1, y1, c) * wx) * wy;
                        const int ax = (i % 12) * 32 + tx, ay = (i / 12) * 32 + ty;
                        // Three 8-bit steps of room cover the rounding of the sampler and of the
                        // stored texel.
                        EXPECT_NEAR(atlas.At(ax, ay, c), expected, 3.f / 255.f) << "piece " << i << " texel " << tx << "," << ty;
                    }
                }
            ++checked;
        }
    }
    // The tile checks run only for births, so a few must have happened.
    EXPECT_GT(checked, 3);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, TheClockWrapsAtFourThousandNinetySixSecondsAndTheStepCountWraps) {
    HostTarget target(kW, kH);
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    // A first frame creates the state and gives the dt from which the clock below is placed.
    Frame(inst, Swing(0), 0, target);
    const float dt = fx->GetFrameDt();
    // Half a step before the wrap, with the counter at its highest 32-bit value, so one more frame
    // carries both over. The clock passes 4096 by half a step and must read 0.5 dt, about 0.0083
    // at 1/60; the counter goes to 0.
    fx->DebrisForTesting().SetClockForTesting(4096.f - 0.5f * dt, 0xFFFFFFFFu);
    Frame(inst, Swing(0), 0, target);  // the same host time: dt stays 1/60
    EXPECT_EQ(fx->GetDebris().FrameCount(), 0u);
    // Just below 4096 a float resolves only about 0.00024 seconds, so the start value is already
    // rounded; hence the wide tolerance.
    EXPECT_NEAR(fx->GetDebris().Clock(), 0.5f * dt, 1e-3f);
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

// The faithful render program is built only when a frame needs it. When it cannot be
// built then, that frame still shows the picture (without pieces) and reports success;
// later frames run without the debris.
TEST_F(DebrisPipeline, ARenderProgramThatFailsOnFirstUseLeavesThePicture) {
    HostTarget target(kW, kH);
    FFInstanceID plain = NewInstance(kNone);
    FFInstanceID broken = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(broken);
    // Asks for the faithful render pass, which makes this frame the first to need that program.
    fx->DebrisForTesting().UseFaithfulRenderForTesting(true);
    // The shader uses an undeclared name, so its compilation must fail.
    fx->DebrisForTesting().UseRenderTextForTesting("#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nothing; }\n");
    // Keeps the expected compiler message out of the test's output. The capture has to be ended by
    // GetCapturedStderr before another one can start.
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        const auto expected = Frame(plain, Swing(frame), frame, target);
        const auto out = Frame(broken, Swing(frame), frame, target);
        // Frame 0 is the one in which the build fails, after the simulation is already available;
        // the later frames run with the debris disabled. They must match the plain instance
        // exactly.
        ASSERT_EQ(out, expected) << "frame " << frame << " shows the picture without pieces";
        EXPECT_TRUE(fx->GetDebris().Failed());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    testing::internal::GetCapturedStderr();
    fx->DebrisForTesting().UseRenderTextForTesting(nullptr);
    EXPECT_EQ(plugin.Deinstantiate(broken), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(plain), FF_SUCCESS);
}

TEST_F(DebrisPipeline, CompileFailureDisablesTheDebrisWithoutRetry) {
    HostTarget target(kW, kH);
    FFInstanceID plain = NewInstance(kNone);
    FFInstanceID broken = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(broken);
    // Here the simulation shader is the broken one, so the failure comes before the debris has
    // taken over the frame, and UsedDebrisTarget stays false from the first frame on.
    fx->DebrisForTesting().UseSimulationTextForTesting("#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nothing; }\n");
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 4; ++frame) {
        const auto expected = Frame(plain, Swing(frame), frame, target);
        const auto out = Frame(broken, Swing(frame), frame, target);
        ASSERT_EQ(out, expected) << "frame " << frame << " renders as without debris";
        EXPECT_FALSE(fx->UsedDebrisTarget());
        EXPECT_TRUE(fx->GetDebris().Failed());
        EXPECT_FALSE(fx->GetDebris().ProgramsReady()) << "the programs that did compile are freed";
    }
    const std::string log = testing::internal::GetCapturedStderr();
    size_t errors = 0;
    // Each search starts one character after the last hit, so every message in the log is counted
    // once. Four frames with one retry each would give four.
    for (size_t at = log.find("Fragment Shader error: "); at != std::string::npos;
         at = log.find("Fragment Shader error: ", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << "compiled once, not retried:\n" << log;

    // Release forgets the failure; the next GL lifetime compiles again.
    fx->ReleaseFramework();
    EXPECT_FALSE(fx->GetDebris().Failed());
    // The substitute text has to be dropped before the next active frame, because that frame
    // compiles the programs again.
    fx->DebrisForTesting().UseSimulationTextForTesting(nullptr);
    ASSERT_EQ(fx->InitFramework(), FF_SUCCESS);
    Frame(broken, Swing(4), 4, target);
    EXPECT_TRUE(fx->UsedDebrisTarget());
    EXPECT_EQ(plugin.Deinstantiate(broken), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(plain), FF_SUCCESS);
}

TEST_F(DebrisPipeline, AFailedTargetSkipsTheDebrisForOneFrame) {
    HostTarget target(kW, kH);
    FFInstanceID plain = NewInstance(kNone);
    FFInstanceID inst = NewInstance(kFragment);
    FXBase* fx = FrameworkOf(inst);
    // Makes one creation step fail after others may have succeeded, so the state has to give up
    // what it already made. The failure happens once, which is why frame 1 can succeed.
    fx->DebrisForTesting().StateForTesting().FailCreationAtForTesting(7);
    const auto expected = Frame(plain, Swing(0), 0, target);
    const auto out = Frame(inst, Swing(0), 0, target);
    EXPECT_FALSE(fx->UsedDebrisTarget());
    EXPECT_FALSE(fx->GetDebris().State().Exist()) << "no half-made state";
    EXPECT_EQ(out, expected) << "renders as without debris";
    Frame(inst, Swing(1), 1, target);
    EXPECT_TRUE(fx->UsedDebrisTarget()) << "the next frame tries again";
    // Unlike a failed compilation, a failed target is not remembered, so the state is built on the
    // very next frame.
    EXPECT_TRUE(fx->GetDebris().State().Exist());
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
    EXPECT_EQ(plugin.Deinstantiate(plain), FF_SUCCESS);
}

TEST_F(DebrisPipeline, DebrisFramesLeaveTheHostStateAsItWas) {
    // The framebuffer is larger than the viewport used below, so code that assumed an origin of
    // (0, 0) or a viewport of the full target size would show up.
    HostTarget target(kW + 6, kH + 4);
    FFInstanceID inst = NewInstance(kFragment);
    // Scale 1 and scale 3 are both run, since either way the debris draws into a picture of the
    // render size and then into the host's framebuffer.
    for (float scale : {1.f, 3.f}) {
        plugin.SetParamByName(inst, "Render_Scale", scale);
        for (int frame = 0; frame < 3; ++frame) {
            HostTexture moving(kW, kH, Subject(Swing(frame)), kW + 4, kH + 2);
            glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
            glViewport(3, 2, kW, kH);
            // An unusual clear colour, so a pass that sets its own and does not put it back
            // changes the captured state.
            glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
            // Captured after the host's own settings and before Process, so any difference
            // afterwards comes from the plugin.
            const auto before = testsupport::CaptureGLState();
            plugin.SetTime(inst, frame / 30.0);
            ASSERT_EQ(plugin.Process(inst, &moving.Record(), target.Fbo()), FF_SUCCESS);
            // The debris picture replaces the scaled target and the render pass the blit.
            EXPECT_TRUE(FrameworkOf(inst)->UsedDebrisTarget());
            EXPECT_FALSE(FrameworkOf(inst)->UsedScaledTarget());
            EXPECT_EQ(FrameworkOf(inst)->GetDebris().Width(), FrameworkOf(inst)->GetRenderWidth());
            EXPECT_EQ(FrameworkOf(inst)->GetDebris().Height(), FrameworkOf(inst)->GetRenderHeight());
            const auto after = testsupport::CaptureGLState();
            ASSERT_TRUE(after == before) << "before " << before.Describe() << "\nafter  " << after.Describe();
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
    EXPECT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
}

TEST_F(DebrisPipeline, NoGLObjectOutlivesAnInstanceThatUsedDebris) {
    HostTarget target(kW, kH);
    // The baseline already includes this test's target and whatever the suite's keeper holds, so
    // shared programs do not count as leaks.
    const auto objects = testsupport::CountGLObjects();
    const size_t pool = ffglex::SharedTargetPoolSize();
    for (int cycle = 0; cycle < 12; ++cycle) {
        FFInstanceID inst = NewInstance(kFragment);
        // Each cycle starts the subject one step further along its path, while host time begins
        // again at 0 for the new instance.
        for (int frame = 0; frame < 2; ++frame) Frame(inst, Swing(frame + cycle), frame, target);
        ASSERT_TRUE(FrameworkOf(inst)->UsedDebrisTarget());
        ASSERT_EQ(plugin.Deinstantiate(inst), FF_SUCCESS);
        // Checked after every cycle, so a leak is reported at the first instance that leaves
        // something behind. The shared pool must return to its size as well, since targets parked
        // there would outlive the instance too.
        ASSERT_EQ(testsupport::CountGLObjects(), objects) << "cycle " << cycle;
        ASSERT_EQ(ffglex::SharedTargetPoolSize(), pool);
    }
}

}  // namespace
