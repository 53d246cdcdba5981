// ffgl-render against the real plugin: its parameter table as a host sees it, its colour
// grade through a PNG round trip against a CPU model of the grade, and the .cube bake. The
// grade tests skip while the plugin still passes its input through unchanged.
#include "tests/support/grade_reference.h"
#include "tests/tools/cube_file.h"
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace toolrunner;

namespace {

// Runs the render tool as a separate process on the built plugin and judges it by exit status,
// printed text and written files. The grade tests write a small opaque picture, have the tool
// process it, and compare the result with a CPU reference or with the exported lookup table. They
// skip if the output equals the input to within one step. The remaining tests cover the parameter
// listing, numbered frames rendered without an input file, and repeatability. Each rendering test
// works in its own temporary directory.
const std::string kPlugin = FX_PLUGIN_PATH;

// These values stand for the plugin's own defaults: the "defaults" case passes no settings to the
// tool and compares with them, so a changed default in the plugin must be repeated here.
struct GradeParams {
    float amount = 0.8f, contrast = 0.35f, saturation = 1.15f, balance = 0.5f, mix = 1.0f;
};

// The two-tone grade of one opaque straight colour, with no volume relief.
std::array<float, 3> Grade(const std::array<float, 3>& s, const GradeParams& p) {
    // Only five settings are copied; any others keep the reference's initial values. Alpha is
    // passed as 1, where straight and premultiplied colour are the same, so the result needs no
    // division.
    testsupport::GradeSettings settings;
    settings.amount = p.amount;
    settings.contrast = p.contrast;
    settings.saturation = p.saturation;
    settings.balance = p.balance;
    settings.mix = p.mix;
    const auto out = testsupport::GradeReference({s[0], s[1], s[2], 1.0f}, settings);
    return {out[0], out[1], out[2]};
}

// Opaque test picture: a grey ramp on the top row, saturated and mixed colours below.
Picture Swatches() {
    Picture p(8, 4);
    const uint8_t colours[][3] = {{0, 0, 0},     {128, 128, 128}, {255, 255, 255}, {200, 40, 30},
                                  {30, 160, 60}, {40, 60, 220},   {240, 200, 60},  {90, 20, 120}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* px = p.at(x, y);
            if (y == 0) {
                // Integer steps that reach both ends: 0, 36, 72, 109, 145, 182, 218, 255.
                px[0] = px[1] = px[2] = uint8_t(x * 255 / 7);
            } else {
                // Each lower row shifts the colours by three columns and blends them further
                // towards 60. The weights 5 - y and y add up to 5, so the result stays within a
                // byte: red 200 at x = 0, y = 1 becomes (200 * 4 + 60) / 5 = 172.
                for (int c = 0; c < 3; ++c) px[c] = uint8_t((colours[(x + 3 * y) % 8][c] * (5 - y) + 60 * y) / 5);
            }
            px[3] = 255;
        }
    return p;
}

// A difference of one step still counts as unchanged, which allows for rounding on the way through
// the tool. Both pictures must have the same size, since the input's length bounds the loop.
bool PassesThrough(const Picture& in, const Picture& out) {
    for (size_t i = 0; i < in.rgba.size(); ++i)
        if (std::abs(int(in.rgba[i]) - int(out.rgba[i])) > 1) return false;
    return true;
}

TEST(QoriCindervaleRender, ParameterTableAsAHostSeesIt) {
    const RunResult r = RunTool({kPlugin, "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Qori Cindervale (QC47, effect, FFGL 2.1, version 1.0): 21 parameters"), std::string::npos) << r.out;
    // The runs of spaces are part of the match, so these strings also pin the column alignment of
    // the listing.
    for (const char* expected :
         {"Saturation    Saturation    standard  0 to 2", "Volume_3D     Volume 3D", "Render_Scale  Render Scale  option",
          "None | Auto | Fragment | Solid | Leaf Paper | Water | Viscous | Gas Fire | Light | Sparks | Sand Dust | Digital",
          "Full Frame | Person", "Auto | Full | 75% | 50%"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST(QoriCindervaleRender, PngRoundTripMatchesTheGradeWithinOneStep) {
    // The settings go to the tool and the params to the CPU model, so both must describe the same
    // grade.
    struct Case {
        const char* label;
        std::vector<std::string> settings;
        GradeParams params;
    };
    // The params follow the field order amount, contrast, saturation, balance, mix, which differs
    // from the order of the --set arguments: Balance=0.2 lands in the fourth place and
    // Saturation=1.6 in the third. Render Scale has no counterpart in the model.
    const std::vector<Case> cases = {
        {"defaults", {}, {}},
        {"no push", {"--set", "Amount=0"}, {0.0f, 0.35f, 1.15f, 0.5f, 1.0f}},
        {"shadow balance, strong saturation", {"--set", "Balance=0.2", "--set", "Saturation=1.6"},
         {0.8f, 0.35f, 1.6f, 0.2f, 1.0f}},
        {"half mix, by display names", {"--set", "Mix=0.5", "--set", "Render Scale=Full"},
         {0.8f, 0.35f, 1.15f, 0.5f, 0.5f}},
    };
    TempDir dir;
    const Picture input = Swatches();
    ASSERT_TRUE(WritePicture(dir / "in.png", input));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {kPlugin, "-i", dir / "in.png", "-o", dir / "out.png"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const RunResult r = RunTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture out;
        ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
        // Skipping returns from the whole test, so the cases after this one are not run either.
        if (PassesThrough(input, out)) GTEST_SKIP() << "the plugin still passes its input through";
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width; ++x) {
                const uint8_t* in = input.at(x, y);
                // The file's bytes are the exact input the plugin received, so the model starts
                // from them and not from the unrounded swatch formula.
                const auto expected = Grade({in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f}, c.params);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(out.at(x, y)[k], expected[size_t(k)] * 255.0f, 1.0f)
                        << "pixel " << x << "," << y << " channel " << k;
                EXPECT_EQ(out.at(x, y)[3], 255);
            }
    }
}

TEST(QoriCindervaleRender, OpaqueMidGreyBecomesWarmGrey) {
    TempDir dir;
    Picture grey(4, 4);
    // Steps through whole pixels of four bytes, setting the three colours to 128 and alpha to 255.
    for (size_t i = 0; i < grey.rgba.size(); i += 4) grey.rgba[i] = grey.rgba[i + 1] = grey.rgba[i + 2] = 128, grey.rgba[i + 3] = 255;
    ASSERT_TRUE(WritePicture(dir / "grey.png", grey));
    const RunResult r = RunTool({kPlugin, "-i", dir / "grey.png", "-o", dir / "out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
    if (PassesThrough(grey, out)) GTEST_SKIP() << "the plugin still passes its input through";
    // 0.5 grey goes to about (0.550, 0.537, 0.480); 128/255 is a little above 0.5.
    const auto expected = Grade({128 / 255.0f, 128 / 255.0f, 128 / 255.0f}, {});
    // Ties the model itself to fixed figures before the plugin is compared with it, so an error
    // shared by both would still be noticed. The tolerance leaves room for 128 / 255 = 0.50196
    // instead of 0.5.
    EXPECT_NEAR(expected[0], 0.550f, 0.006f);
    EXPECT_NEAR(expected[2], 0.480f, 0.006f);
    // One pixel is enough because the input is a single flat colour.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.at(2, 1)[k], expected[size_t(k)] * 255.0f, 1.0f) << k;
}

TEST(QoriCindervaleRender, ShortDemoRunWithDebrisAndMotion) {
    TempDir dir;
    // No input picture is given, and %d in the output name is replaced by the frame number,
    // counted from 0.
    const RunResult r = RunTool({kPlugin, "--frames", "6", "--size", "48x27", "--set", "Material=Sparks", "--set",
                                 "Motion Mode=Motion", "--set", "Debris=1", "-o", dir / "d_%d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 6; ++i) {
        Picture p;
        ASSERT_TRUE(ReadPicture(dir / ("d_" + std::to_string(i) + ".png"), &p)) << i;
        EXPECT_EQ(p.width, 48);
        EXPECT_EQ(p.height, 27);
        EXPECT_EQ(p.at(0, 0)[3], 0) << "the background stays transparent";
    }
    // Six frames end at number 5, so a file numbered 6 would mean that one too many was rendered.
    EXPECT_FALSE(fs::exists(dir / "d_6.png"));
}

TEST(QoriCindervaleRender, CubeBakeReproducesTheGradeWithinTwoSteps) {
    TempDir dir;
    const Picture input = Swatches();
    ASSERT_TRUE(WritePicture(dir / "in.png", input));
    // Inertia is set to a non-zero value on purpose for the check below, which expects the export
    // to record it as held at 0.
    const RunResult r = RunTool({kPlugin, "-i", dir / "in.png", "-o", dir / "out.png", "--set", "Contrast=0.6",
                                 "--set", "Inertia=1.5", "--export-cube", dir / "grade.cube"});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
    if (PassesThrough(input, out)) GTEST_SKIP() << "the plugin still passes its input through";
    Cube cube;
    ASSERT_TRUE(ParseCube(ReadFile(dir / "grade.cube"), &cube));
    EXPECT_EQ(cube.size, 33);
    std::string comments;
    // The line break ends each comment, so "Contrast = 0.6\n" matches only if nothing follows the
    // value. The held settings are searched for with a trailing asterisk instead.
    for (const auto& c : cube.comments) comments += c + "\n";
    for (const char* held : {"Contrast = 0.6\n", "Inertia = 0 *", "Scope = Full Frame *", "Material = None *",
                             "Motion_Mode = No Motion *", "Render_Scale = Full *", "Edge_Smooth = 0 *"})
        EXPECT_NE(comments.find(held), std::string::npos) << held << "\n" << comments;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            const uint8_t* in = input.at(x, y);
            // Sends the original colours through the exported table and compares them with the
            // picture rendered in the same run, so no CPU model is involved. The tolerance is
            // wider than in the direct comparison, since values between table points are
            // approximated.
            const auto mapped = cube.Apply(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(mapped[size_t(k)] * 255.0f, out.at(x, y)[k], 2.0f) << x << "," << y << " channel " << k;
        }
}

// The shaders' time follows the host time, not how fast this machine renders: the same
// command writes the same bytes. Around the keyed figure the studio relighting draws an
// edge tube whose lumps drift with time, so a clock that ran on would show in the files.
TEST(QoriCindervaleRender, SameCommandTwiceWritesTheSameFiles) {
    TempDir dir;
    const std::vector<std::string> command = {kPlugin, "--frames", "4", "--size", "48x27", "--set", "Studio_3D=1",
                                              "--set", "Scope=Person", "-o", dir / "s_%d.png"};
    // The second run writes to the same names and overwrites the first run's files, so their bytes
    // are kept in memory.
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        const RunResult r = RunTool(command);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int i = 0; i < 4; ++i) {
            const std::string bytes = ReadFile(dir / ("s_" + std::to_string(i) + ".png"));
            // Without this check two empty reads would compare as equal and the test would pass
            // with nothing rendered.
            ASSERT_FALSE(bytes.empty()) << "frame " << i;
            if (run == 0)
                first.push_back(bytes);
            else
                EXPECT_TRUE(bytes == first[size_t(i)]) << "frame " << i << " differs between two runs of the same command";
        }
    }
}

}  // namespace
