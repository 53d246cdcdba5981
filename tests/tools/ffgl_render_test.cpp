// ffgl-render driven as a separate process against the fixture effect, whose output is
// exactly predictable: parameter table, PNG round trips with the alpha conversions and row
// order, sequences, video, the demo clip, LUT export and every rejected input.
#include "tests/tools/cube_file.h"
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>

using namespace toolrunner;

namespace {

// Runs the command-line tool on small pictures made in a temporary folder and compares the files
// it writes, its exit status and its two text outputs with what is expected. ExpectedFixturePixel
// models the effect's arithmetic for one pixel, and ExpectFixtureOutput applies that model to a
// whole picture, so the tests need no stored reference images. A test asserts the exit status
// before it opens an output picture, because after a failed run the file may be absent or stale.
// Setting Strength to 0 turns the inversion off, which lets a test look at the demo clip or a
// decoded video itself.
const std::string kFixture = FX_FIXTURE_PLUGIN_PATH;

// The defaults equal those the parameter table reports for the plugin, so an empty {} predicts a
// run without any --set. The tint numbers are the option values that --set accepts.
struct FixtureParams {
    float strength = 1.0f;
    float gain = 1.0f;
    int tint = 0;  // 0 none, 1 red, 2 half blue
};

// What the host and the fixture do to one straight pixel: premultiply to 8 bits, invert
// and scale in float, store to 8 bits, un-premultiply.
std::array<int, 4> ExpectedFixturePixel(const uint8_t* in, const FixtureParams& p) {
    const int a = in[3];
    // A fully transparent pixel has no colour to recover, and the divisions by alpha below would
    // divide by zero. The prediction is zero in all four channels, whatever colour the input held.
    if (a == 0) return {0, 0, 0, 0};
    float c[3];
    for (int i = 0; i < 3; ++i) {
        // Integer rounding to the nearest step, done before the effect sees the pixel, so the loss
        // at low alpha is part of the prediction. A value of 200 at alpha 128 gives 25727 / 255 =
        // 100; inverted at full strength it is stored as 28 and comes back as 56.
        const int premultiplied = (in[i] * a + 127) / 255;
        const float s = float(premultiplied) / float(a);
        // Strength blends from s at 0 to 1 - s at 1, and gain scales the blend. With strength 0.25
        // and gain 2.5, s = 0.2 gives 0.35 * 2.5 = 0.875, while s = 0.4 gives 1.125, which is
        // clamped further down.
        c[i] = (s + (1.0f - 2.0f * s) * p.strength) * p.gain;
    }
    // The tint comes after the gain and before the clamp. Red is therefore full whatever the gain,
    // and a blue of 1.6 is halved to 0.8 rather than to 0.5.
    if (p.tint == 1) c[0] = 1.0f;
    if (p.tint == 2) c[2] *= 0.5f;
    std::array<int, 4> out{0, 0, 0, a};
    for (int i = 0; i < 3; ++i) {
        // The clamp is on the straight colour, so the stored premultiplied value cannot exceed
        // alpha.
        const int stored = int(std::lround(std::clamp(c[i], 0.0f, 1.0f) * float(a)));
        out[i] = std::min(255, (stored * 255 + a / 2) / a);
    }
    return out;
}

// Every pixel of `actual` against the prediction from `input`; one 8-bit step of slack in
// the premultiplied value, which is what un-premultiplying magnifies at low alpha.
void ExpectFixtureOutput(const Picture& input, const Picture& actual, const FixtureParams& p) {
    // The loops index both pictures with the input's size, so the sizes must agree first. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(actual.width, input.width);
    ASSERT_EQ(actual.height, input.height);
    int bad = 0;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            const auto expected = ExpectedFixturePixel(input.at(x, y), p);
            const uint8_t* got = actual.at(x, y);
            // One premultiplied step is worth 255 / alpha straight steps, rounded up here: 1 at
            // alpha 255, 4 at alpha 64. Where alpha is zero the match must be exact, and the
            // division is avoided.
            const int tolerance = expected[3] == 0 ? 0 : std::max(1, (255 + expected[3] - 1) / expected[3]);
            bool ok = got[3] == expected[3];
            for (int c = 0; c < 3; ++c) ok = ok && std::abs(int(got[c]) - expected[c]) <= tolerance;
            // The count rises for each bad pixel but only the first three are described, so a
            // wholly wrong picture does not flood the log. The check after the loops reports the
            // total.
            if (!ok && bad++ < 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got[0]) << "," << int(got[1]) << ","
                              << int(got[2]) << "," << int(got[3]) << ", expected " << expected[0] << ","
                              << expected[1] << "," << expected[2] << "," << expected[3];
        }
    EXPECT_EQ(bad, 0);
}

// At 10 frames per second, frame 12 of a run from zero falls at 1.2 s. A run that starts there
// must give the same picture in its first and only frame.
TEST(FfglRender, DemoClipStartsWhereAsked) {
    TempDir dir;
    const std::vector<std::string> common = {kFixture, "--set", "Strength=0", "--size", "48x27", "--fps", "10"};
    std::vector<std::string> whole = common, late = common;
    // Thirteen frames are numbered 00 to 12, so the last one is the frame to compare.
    whole.insert(whole.end(), {"--frames", "13", "-o", dir / "whole_%02d.png"});
    late.insert(late.end(), {"--start", "1.2", "--frames", "1", "-o", dir / "late.png"});
    ASSERT_EQ(RunTool(whole).status, 0);
    ASSERT_EQ(RunTool(late).status, 0);
    Picture thirteenth, started;
    ASSERT_TRUE(ReadPicture(dir / "whole_12.png", &thirteenth));
    ASSERT_TRUE(ReadPicture(dir / "late.png", &started));
    EXPECT_EQ(started.rgba, thirteenth.rgba) << "the frame at 1.2 s";

    // Only the demo clip has a timeline to start in.
    const Picture input = Gradient(4, 3, false);
    ASSERT_TRUE(WritePicture(dir / "in.png", input));
    const RunResult r = RunTool({kFixture, "-i", dir / "in.png", "--start", "1", "-o", dir / "out.png"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("--start"), std::string::npos) << r.err;
    // A start before zero is refused even for the demo clip.
    EXPECT_NE(RunTool({kFixture, "--start", "-1", "-o", dir / "out.png"}).status, 0);
}

// Cells of one --list row: columns are separated by two or more spaces.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t i = 0;
    while (i < line.size()) {
        // A single space belongs to the cell, so "Tint Mode" stays whole. The last cell has no gap
        // after it and runs to the end of the line.
        size_t gap = line.find("  ", i);
        if (gap == std::string::npos) gap = line.size();
        cells.push_back(line.substr(i, gap - i));
        i = line.find_first_not_of(' ', gap);
        // Padding at the end of a row adds no empty cell, so a row without options yields six
        // cells instead of seven.
        if (i == std::string::npos) break;
    }
    return cells;
}

TEST(FfglRender, ListShowsTheParameterTableAsAHostSeesIt) {
    const RunResult r = RunTool({kFixture, "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(Cells(line));
    // One heading, one row of column titles and five parameters. This has to be an ASSERT because
    // the checks below index the rows directly.
    ASSERT_EQ(rows.size(), 7u) << r.out;
    // The heading has no double space in it, so Cells returns it as one cell.
    EXPECT_EQ(rows[0], std::vector<std::string>{"Fixture Invert (FXT1, effect, FFGL 2.1, version 1.0): 5 parameters"});
    using Row = std::vector<std::string>;
    EXPECT_EQ(rows[1], (Row{"#", "name", "display name", "type", "range", "default", "options"}));
    EXPECT_EQ(rows[2], (Row{"0", "Strength", "Strength", "standard", "0 to 1", "1"}));
    EXPECT_EQ(rows[3], (Row{"1", "Gain", "Gain", "standard", "0 to 4", "1"}));
    EXPECT_EQ(rows[4], (Row{"2", "Tint_Mode", "Tint Mode", "option", "-", "None", "None | Red | Half Blue"}));
    EXPECT_EQ(rows[5], (Row{"3", "Marker", "Marker", "boolean", "0 to 1", "0"}));
    EXPECT_EQ(rows[6], (Row{"4", "Show_Time", "Show Time", "boolean", "0 to 1", "0"}));
}

// One way of writing parameters on the command line and the values it must lead to. Each string in
// settings is passed with its own --set.
struct RoundTripCase {
    const char* label;
    std::vector<std::string> settings;
    FixtureParams expected;
};

TEST(FfglRender, PngRoundTripMatchesThePluginPixelForPixel) {
    // The names and labels are given in several spellings that must reach the same parameter.
    // Gain=2.5 has to arrive as 2.5 in its 0 to 4 range, not be taken as a fraction of it.
    const std::vector<RoundTripCase> cases = {
        {"defaults", {}, {}},
        {"identity", {"Strength=0"}, {0.0f, 1.0f, 0}},
        {"range value is the real number", {"Gain=2.5", "Strength=0.25"}, {0.25f, 2.5f, 0}},
        {"option by display name and label", {"Tint Mode=Half Blue"}, {1.0f, 1.0f, 2}},
        {"option by name and label, any case", {"tint_mode=red"}, {1.0f, 1.0f, 1}},
        {"option by value", {"Tint_Mode=2"}, {1.0f, 1.0f, 2}},
    };
    TempDir dir;
    const Picture input = Gradient(9, 7, false);
    ASSERT_TRUE(WritePicture(dir / "in.png", input));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {kFixture, "-i", dir / "in.png", "-o", dir / "out.png"};
        for (const auto& s : c.settings) args.insert(args.end(), {"--set", s});
        const RunResult r = RunTool(args);
        // All cases write to the same out.png. Without this stop, a failed run would leave the
        // previous case's picture to be compared.
        ASSERT_EQ(r.status, 0) << r.err;
        Picture out;
        ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
        ExpectFixtureOutput(input, out, c.expected);
    }
}

// Marker makes the effect paint the bottom framebuffer row green. Picture rows count from the top,
// so that row must turn up at height - 1. A flip on both reading and writing would cancel out in
// the round-trip test but shows here.
TEST(FfglRender, BottomFramebufferRowIsTheBottomRowOfTheFile) {
    TempDir dir;
    ASSERT_TRUE(WritePicture(dir / "in.png", Gradient(8, 6, true)));
    const RunResult r = RunTool({kFixture, "-i", dir / "in.png", "-o", dir / "out.png", "--set", "Marker=on"});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
    for (int x = 0; x < out.width; ++x) {
        const uint8_t* bottom = out.at(x, out.height - 1);
        EXPECT_EQ(bottom[0], 0);
        EXPECT_EQ(bottom[1], 255);
        EXPECT_EQ(bottom[3], 255);
        EXPECT_FALSE(out.at(x, 0)[1] == 255 && out.at(x, 0)[0] == 0) << "marker at the top: rows are flipped";
    }
}

TEST(FfglRender, SequenceInRendersEveryFrameToASequenceOut) {
    TempDir dir;
    std::vector<Picture> inputs;
    for (int i = 1; i <= 3; ++i) {  // numbering starting at 1, as cameras and ffmpeg do
        Picture p = Gradient(6, 5, true);
        // Gives each frame its own red level, 60, 120 and 180, so that frames swapped, repeated or
        // skipped do not match. An opaque 60 comes out inverted as 195.
        for (size_t k = 0; k < p.rgba.size(); k += 4) p.rgba[k] = uint8_t(60 * i);
        inputs.push_back(p);
        char name[32];
        std::snprintf(name, sizeof name, "in_%03d.png", i);
        ASSERT_TRUE(WritePicture(dir / name, p));
    }
    const RunResult r = RunTool({kFixture, "-i", dir / "in_%03d.png", "-o", dir / "out_%04d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "quiet when not on a terminal";
    // Output numbering starts at 0 whatever the input starts at: in_001.png becomes out_0000.png.
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "out_%04d.png", i);
        Picture out;
        ASSERT_TRUE(ReadPicture(dir / name, &out)) << name;
        ExpectFixtureOutput(inputs[size_t(i)], out, {});
    }
    // Three inputs must give exactly three outputs; the end of the input sequence ends the run.
    EXPECT_FALSE(fs::exists(dir / "out_0003.png"));
}

TEST(FfglRender, StatsReportTheTimePerFrameAndChangeNothingElse) {
    TempDir dir;
    ASSERT_TRUE(WritePicture(dir / "in.png", Gradient(6, 5, true)));
    // The output name has no frame number, so one out.png is left after three frames. The
    // statistics go to the error stream.
    const RunResult r = RunTool({kFixture, "-i", dir / "in.png", "--frames", "3", "--stats", "-o", dir / "out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("3 frames of 6x5: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" ms per frame on average"), std::string::npos) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
    // Gradient is called again with the same arguments instead of keeping the first picture, which
    // relies on it being repeatable.
    ExpectFixtureOutput(Gradient(6, 5, true), out, {});
}

// Frames due at 0, 0.25 and 0.5 s: the run cannot end sooner, and the pictures are the
// same as without pacing.
TEST(FfglRender, RealtimePacesFramesToTheWallClock) {
    TempDir dir;
    ASSERT_TRUE(WritePicture(dir / "in.png", Gradient(6, 5, true)));
    // Timing starts before the process does, so startup and file work only add to the measured
    // time. That is why there is a lower limit alone: a slow machine cannot fail the test.
    const auto start = std::chrono::steady_clock::now();
    const RunResult r =
        RunTool({kFixture, "-i", dir / "in.png", "--frames", "3", "--fps", "4", "--realtime", "-o", dir / "out.png"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(seconds, 0.5);
    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
    ExpectFixtureOutput(Gradient(6, 5, true), out, {});
}

// Show Time makes the effect write the host's time into red and the bar phase into green. At 150
// beats per minute a bar of four beats lasts 1.6 s, so frame 3, at 0.6 s, has red 153 and green
// 0.375 * 255, about 95.6. Time stays below one second here; beyond that red could not show it.
TEST(FfglRender, HostTimeAdvancesAtTheFrameRateAndTempoDrivesTheBarPhase) {
    TempDir dir;
    const RunResult r = RunTool({kFixture, "--set", "Show Time=on", "--frames", "4", "--size", "8x8", "--fps", "5",
                                 "--bpm", "150", "-o", dir / "t_%d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 4; ++i) {
        Picture p;
        ASSERT_TRUE(ReadPicture(dir / ("t_" + std::to_string(i) + ".png"), &p));
        const double seconds = i / 5.0;
        const double barPhase = std::fmod(seconds * 150.0 / 60.0 / 4.0, 1.0);  // 4 beats per bar
        // The margin of one step covers rounding to 8 bits.
        EXPECT_NEAR(p.at(3, 3)[0], seconds * 255.0, 1.0) << "frame " << i;
        EXPECT_NEAR(p.at(3, 3)[1], barPhase * 255.0, 1.0) << "frame " << i;
        EXPECT_NEAR(p.at(3, 3)[2], 0.15 * 255.0, 1.0);
    }
}

TEST(FfglRender, HelpTellsWhichClockTheShadersFollow) {
    const RunResult r = RunTool({"--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("--wall-clock"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FX_DEMO_CLOCK"), std::string::npos) << r.out;
}

// The release number comes from the VERSION file through the build; --version needs no
// plugin, so a packaged tool can be asked on its own.
TEST(FfglRender, VersionIsTheReleaseNumberInVersionFile) {
    const std::string file = ReadFile(std::string(FX_SOURCE_DIR) + "/VERSION");
    // Without a newline in the file, find returns npos and substr takes the whole text.
    const std::string release = file.substr(0, file.find('\n'));
    ASSERT_FALSE(release.empty());
    const RunResult r = RunTool({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ffgl-render " + release + "\n");
}

TEST(FfglRender, CompareWritesInputAndOutputSideBySide) {
    TempDir dir;
    const Picture input = Gradient(7, 5, true);
    ASSERT_TRUE(WritePicture(dir / "in.png", input));
    // No --set is given, so the right half is the default full inversion.
    const RunResult r = RunTool({kFixture, "-i", dir / "in.png", "-o", dir / "cmp.png", "--compare"});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "cmp.png", &out));
    ASSERT_EQ(out.width, 14);
    ASSERT_EQ(out.height, 5);
    // The halves are copied into pictures of their own because ExpectFixtureOutput demands the
    // input's size.
    Picture left(7, 5), right(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            std::copy_n(out.at(x, y), 4, left.at(x, y));
            std::copy_n(out.at(x + 7, y), 4, right.at(x, y));
        }
    // The left half is predicted with strength 0 rather than compared byte for byte, since it is
    // allowed the same rounding through premultiplied alpha as the right one.
    ExpectFixtureOutput(input, left, {0.0f, 1.0f, 0});
    ExpectFixtureOutput(input, right, {});
}

TEST(FfglRender, DemoClipWalksOverTransparencyWithSoftEdges) {
    TempDir dir;
    const RunResult r =
        RunTool({kFixture, "--set", "Strength=0", "--frames", "6", "--size", "64x36", "-o", dir / "demo_%02d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Picture> frames(6);
    // The names are built with a fixed leading zero, which matches %02d only for frames below 10.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(ReadPicture(dir / ("demo_0" + std::to_string(i) + ".png"), &frames[size_t(i)]));
    EXPECT_FALSE(fs::exists(dir / "demo_06.png"));
    const Picture& f = frames[0];
    ASSERT_EQ(f.width, 64);
    ASSERT_EQ(f.height, 36);
    int transparent = 0, opaque = 0, soft = 0;
    // Starts at 3 and steps by 4 to visit the alpha bytes alone. The fixture passes alpha through,
    // so these counts describe the clip itself. More than 1152 of the 2304 pixels must be
    // transparent.
    for (size_t k = 3; k < f.rgba.size(); k += 4) {
        transparent += f.rgba[k] == 0;
        opaque += f.rgba[k] == 255;
        soft += f.rgba[k] > 0 && f.rgba[k] < 255;
    }
    EXPECT_GT(transparent, 64 * 36 / 2) << "mostly background";
    EXPECT_GT(opaque, 20) << "a solid figure";
    EXPECT_GT(soft, 10) << "with a soft alpha edge";
    EXPECT_NE(frames[0].rgba, frames[5].rgba) << "the figure moves";
}

// Needs ffmpeg on the PATH. The first run makes a clip and the second takes it apart again; frame
// count and size are checked, but not the colours.
TEST(FfglRender, VideoOutAndVideoInThroughFfmpeg) {
    TempDir dir;
    RunResult r = RunTool({kFixture, "--frames", "5", "--size", "32x18", "-o", dir / "clip.mp4"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(fs::file_size(dir / "clip.mp4"), 100u);
    r = RunTool({kFixture, "-i", dir / "clip.mp4", "-o", dir / "frame_%d.png", "--set", "Strength=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 5; ++i) {
        Picture p;
        ASSERT_TRUE(ReadPicture(dir / ("frame_" + std::to_string(i) + ".png"), &p)) << i;
        EXPECT_EQ(p.width, 32);
        EXPECT_EQ(p.height, 18);
    }
    EXPECT_FALSE(fs::exists(dir / "frame_5.png"));
    // The clip and its five frames are the only files expected.
    EXPECT_EQ(dir.Files().size(), 6u) << "no temporary files left behind";
}

// Gain and tint act on each channel in a straight line, and a gain of 0.8 keeps results below the
// clamp. Trilinear lookup is exact for such a function even with 9 points per axis, so differences
// beyond rounding mean a wrong table.
TEST(FfglRender, CubeExportReproducesThePluginThroughTrilinearLookup) {
    TempDir dir;
    const Picture input = Gradient(10, 8, true);
    ASSERT_TRUE(WritePicture(dir / "in.png", input));
    const std::vector<std::string> settings = {"--set", "Gain=0.8", "--set", "Tint Mode=Half Blue"};
    std::vector<std::string> args = {kFixture, "-i", dir / "in.png", "-o", dir / "out.png", "--export-cube",
                                     dir / "grade.cube", "--cube-size", "9"};
    args.insert(args.end(), settings.begin(), settings.end());
    // German number formatting uses a decimal comma. If it leaked into the export, ParseCube would
    // refuse the file.
    const RunResult r = RunTool(args, {"LC_ALL=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8"});
    ASSERT_EQ(r.status, 0) << r.err;
    Cube cube;
    ASSERT_TRUE(ParseCube(ReadFile(dir / "grade.cube"), &cube)) << ReadFile(dir / "grade.cube").substr(0, 600);
    EXPECT_EQ(cube.size, 9);
    std::string comments;
    for (const auto& c : cube.comments) comments += c + "\n";
    EXPECT_NE(comments.find("Gain = 0.8"), std::string::npos) << comments;
    EXPECT_NE(comments.find("Tint_Mode = Half Blue"), std::string::npos) << comments;
    // Lattice corners: black inverts to (0.8, 0.8, 0.4), white to black.
    EXPECT_NEAR(cube.At(0, 0, 0)[0], 0.8f, 1e-3);
    EXPECT_NEAR(cube.At(0, 0, 0)[2], 0.4f, 1e-3);
    // Full red with green and blue at zero: red inverts to 0 while green stays at 0.8. If the axes
    // were stored in another order, these two would not hold.
    EXPECT_NEAR(cube.At(8, 0, 0)[0], 0.0f, 1e-3);
    EXPECT_NEAR(cube.At(8, 0, 0)[1], 0.8f, 1e-3) << "red is the fastest axis";

    Picture out;
    ASSERT_TRUE(ReadPicture(dir / "out.png", &out));
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            const uint8_t* in = input.at(x, y);
            const auto mapped = cube.Apply(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f);
            // Two steps of slack allow for the picture's 8-bit storage, which the lookup does not
            // go through. ASSERT stops at the first mismatch.
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(mapped[size_t(c)] * 255.0f, out.at(x, y)[c], 2.0f) << x << "," << y << " channel " << c;
        }
}

// args is a function because its paths lie in a folder that does not exist until the case runs.
// env holds extra variables for the tool's process, used to make the fixture fail or to hide
// ffmpeg.
struct BadInputCase {
    const char* label;
    std::function<std::vector<std::string>(const TempDir&)> args;
    std::vector<std::string> env;
    const char* message;  // part of the one error line
};

TEST(FfglRender, BadInputGivesOneErrorLineAndNoOutputFile) {
    const std::vector<BadInputCase> cases = {
        {"unknown parameter", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "out.png", "--set", "Nope=1"}; }, {}, "unknown parameter \"Nope\""},
        {"unknown label", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "out.png", "--set", "Tint Mode=Green"}; }, {}, "unknown option \"Green\""},
        {"not a number", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "out.png", "--set", "Gain=1,5"}; }, {}, "is not a number"},
        {"out of range", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "out.png", "--set", "Gain=9"}; }, {}, "outside its range"},
        {"missing image", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "missing.png", "-o", d / "out.png"}; }, {}, "cannot read"},
        {"corrupt image", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "corrupt.png", "-o", d / "out.png"}; }, {}, "not a valid PNG"},
        {"corrupt video", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "corrupt.mp4", "-o", d / "out.png"}; }, {}, "cannot read"},
        {"corrupt frame mid-sequence", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "seq_%d.png", "-o", d / "out.mp4"}; }, {}, "seq_1.png"},
        {"missing plugin", [](const TempDir& d) { return std::vector<std::string>{d / "nothing.so", "-i", d / "in.png", "-o", d / "out.png"}; }, {}, "cannot load plugin"},
        {"not a plugin", [](const TempDir& d) { return std::vector<std::string>{d / "corrupt.png", "-i", d / "in.png", "-o", d / "out.png"}; }, {}, "is not an FFGL plugin"},
        {"instantiation fails", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "out.png"}; }, {"FIXTURE_FAIL_INSTANTIATE=1"}, "failed to instantiate"},
        {"unwritable output", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "no/such/dir/out.png"}; }, {}, "cannot write"},
        {"output is a folder", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d.path()}; }, {}, "cannot write"},
        {"output over input", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "./in.png"}; }, {}, "would overwrite the input"},
        {"video without ffmpeg", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "-o", d / "out.mp4"}; }, {"PATH=/nonexistent"}, "cannot run ffmpeg: it is not installed or not on the PATH"},
        {"instance lifetime leaves a GL error", [](const TempDir& d) { return std::vector<std::string>{kFixture, "-i", d / "in.png", "--lifetimes", "3", "--export-cube", d / "x.cube"}; }, {"FIXTURE_LEAVE_GL_ERROR=1"}, "instance lifetime 1 of 3: GL error 0x0500 was left pending"},
        {"unwritable LUT", [](const TempDir& d) { return std::vector<std::string>{kFixture, "--export-cube", d / "no/dir/x.cube"}; }, {}, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case keeps anything one run leaves behind out of the next one's
        // file listing.
        TempDir dir;
        const Picture input = Gradient(6, 4, true);
        ASSERT_TRUE(WritePicture(dir / "in.png", input));
        ASSERT_TRUE(WritePicture(dir / "seq_0.png", input));
        // Begins with the PNG signature but holds no image data. It sits between two good frames,
        // so the failure comes after the first frame was readable, when a video output may already
        // have been started and must not remain.
        WriteFile(dir / "seq_1.png", "\x89PNG\r\n\x1a\n truncated");
        ASSERT_TRUE(WritePicture(dir / "seq_2.png", input));
        WriteFile(dir / "corrupt.png", "this is not a picture");
        WriteFile(dir / "corrupt.mp4", std::string(300, '\x07'));
        const std::string inputBytes = ReadFile(dir / "in.png");
        // Taken after all inputs are written and before the run, so any difference in the listing
        // comes from the tool.
        const auto before = dir.Files();

        const RunResult r = RunTool(c.args(dir), c.env);
        EXPECT_NE(r.status, 0);
        // Together with the prefix check, this demands a single message from the tool itself, with
        // no extra lines from a library or from ffmpeg.
        EXPECT_EQ(LineCount(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("ffgl-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(dir.Files(), before) << "no output or temporary file may appear";
        // Matters most where the output is "./in.png", another spelling of the input's path: the
        // file list would look unchanged even if the picture had been overwritten.
        EXPECT_EQ(ReadFile(dir / "in.png"), inputBytes) << "the input is never touched";
    }
}

}  // namespace
