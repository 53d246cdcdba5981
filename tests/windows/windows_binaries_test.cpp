// The Windows build end to end: ffgl-render.exe drives QoriCindervale.dll under Wine, and
// what they make is checked against the grade's formulas and against the Linux build run
// on the same input with the same settings. scripts/test-windows.sh provides Wine, a
// virtual X server and the paths of the two Windows binaries; without them the tests skip.
#include "tests/support/grade_reference.h"
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

using namespace toolrunner;

namespace {

const std::string kLinuxPlugin = FX_PLUGIN_PATH;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct WindowsBinaries {
    std::string wine = Environment("FX_WINE");
    std::string tool = Environment("FX_WINDOWS_TOOL");
    std::string plugin = Environment("FX_WINDOWS_PLUGIN");
    bool Available() const { return !wine.empty() && !tool.empty() && !plugin.empty(); }
};

const WindowsBinaries& Binaries() {
    static const WindowsBinaries binaries;
    return binaries;
}

// The Windows spelling of a Linux path: Wine's drive Z: is the Linux root.
std::string WindowsPath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// ffgl-render.exe with the Windows plugin first; file arguments are the caller's business.
RunResult RunWindowsTool(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> argv = {Binaries().wine, Binaries().tool, WindowsPath(Binaries().plugin)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, extraEnv);
}

RunResult RunLinuxTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kLinuxPlugin};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
}

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

class WindowsBuild : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Binaries().Available()) GTEST_SKIP() << "run through scripts/test-windows.sh (make test-windows)";
    }
    TempDir dir_;
    std::string Win(const std::string& name) const { return WindowsPath(dir_ / name); }
};

TEST_F(WindowsBuild, ParameterTableIsTheLinuxBuildsTable) {
    const RunResult windows = RunWindowsTool({"--list"});
    ASSERT_EQ(windows.status, 0) << windows.err;
    const RunResult linux = RunLinuxTool({"--list"});
    ASSERT_EQ(linux.status, 0) << linux.err;
    EXPECT_NE(windows.out.find("Qori Cindervale (QC47, effect, FFGL 2.1, version 1.0): 21 parameters"),
              std::string::npos)
        << windows.out;
    EXPECT_EQ(WithoutCarriageReturns(windows.out), linux.out);
}

// Rows differ from top to bottom (green falls with y), so a picture turned upside down on
// the way through the plugin or the files fails.
TEST_F(WindowsBuild, DefaultGradeMatchesTheFormulas) {
    const Picture input = Gradient(8, 6, true);
    ASSERT_TRUE(WritePicture(dir_ / "in.png", input));
    const RunResult r = RunWindowsTool({"-i", Win("in.png"), "-o", Win("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir_ / "out.png", &out));
    ASSERT_EQ(out.width, input.width);
    ASSERT_EQ(out.height, input.height);
    EXPECT_EQ(r.err.find("passes ms"), std::string::npos) << "pass times only when asked\n" << r.err;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            const uint8_t* in = input.at(x, y);
            const auto expected = testsupport::GradeReference({in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1.0f});
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out.at(x, y)[k], expected[size_t(k)] * 255.0f, 1.0f)
                    << "pixel " << x << "," << y << " channel " << k;
            EXPECT_EQ(out.at(x, y)[3], 255);
        }
}

// Also renders twice to the same output name: Windows refuses to rename over an existing
// file unless asked to replace it.
TEST_F(WindowsBuild, MixZeroReturnsTheInputExactly) {
    const Picture input = Gradient(8, 6, true);
    ASSERT_TRUE(WritePicture(dir_ / "in.png", input));
    const RunResult graded = RunWindowsTool({"-i", Win("in.png"), "-o", Win("out.png")});
    ASSERT_EQ(graded.status, 0) << graded.err;
    const RunResult dry = RunWindowsTool({"-i", Win("in.png"), "-o", Win("out.png"), "--set", "Mix=0"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir_ / "out.png", &out));
    EXPECT_EQ(out.rgba, input.rgba);
    EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"in.png", "out.png"})) << "no temporary file stays behind";
}

TEST_F(WindowsBuild, OutputEqualsTheLinuxBuildsOutput) {
    struct Case {
        const char* label;
        std::vector<std::string> settings;
        bool translucentInput;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, false},
        {"translucent input, shadow balance, relief",
         {"--set", "Balance=0.3", "--set", "Saturation=1.4", "--set", "Volume_3D=0.6"}, true},
        {"half mix, motion reveal", {"--set", "Mix=0.5", "--set", "Motion Mode=Motion"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(WritePicture(dir_ / "in.png", Gradient(12, 8, !c.translucentInput)));
        std::vector<std::string> windowsArgs = {"-i", Win("in.png"), "-o", Win("windows.png"), "--frames", "2"};
        std::vector<std::string> linuxArgs = {"-i", dir_ / "in.png", "-o", dir_ / "linux.png", "--frames", "2"};
        windowsArgs.insert(windowsArgs.end(), c.settings.begin(), c.settings.end());
        linuxArgs.insert(linuxArgs.end(), c.settings.begin(), c.settings.end());
        const RunResult windows = RunWindowsTool(windowsArgs);
        ASSERT_EQ(windows.status, 0) << windows.err;
        const RunResult linux = RunLinuxTool(linuxArgs);
        ASSERT_EQ(linux.status, 0) << linux.err;
        Picture w, l;
        ASSERT_TRUE(ReadPicture(dir_ / "windows.png", &w));
        ASSERT_TRUE(ReadPicture(dir_ / "linux.png", &l));
        EXPECT_EQ(w.width, l.width);
        EXPECT_EQ(w.rgba, l.rgba);
    }
}

// Debris and motion over a few frames of the built-in clip, as a numbered PNG sequence.
TEST_F(WindowsBuild, DemoClipWithDebrisEqualsTheLinuxBuildsFrames) {
    const std::vector<std::string> settings = {"--frames", "4", "--size", "48x27", "--set", "Material=Sparks",
                                               "--set", "Motion Mode=Motion", "--set", "Debris=1"};
    std::vector<std::string> windowsArgs = {"-o", Win("w_%d.png")}, linuxArgs = {"-o", dir_ / "l_%d.png"};
    windowsArgs.insert(windowsArgs.end(), settings.begin(), settings.end());
    linuxArgs.insert(linuxArgs.end(), settings.begin(), settings.end());
    const RunResult windows = RunWindowsTool(windowsArgs);
    ASSERT_EQ(windows.status, 0) << windows.err;
    const RunResult linux = RunLinuxTool(linuxArgs);
    ASSERT_EQ(linux.status, 0) << linux.err;
    for (int i = 0; i < 4; ++i) {
        Picture w, l;
        ASSERT_TRUE(ReadPicture(dir_ / ("w_" + std::to_string(i) + ".png"), &w)) << i;
        ASSERT_TRUE(ReadPicture(dir_ / ("l_" + std::to_string(i) + ".png"), &l)) << i;
        EXPECT_EQ(w.rgba, l.rgba) << "frame " << i;
    }
}

TEST_F(WindowsBuild, CubeBakeEqualsTheLinuxBuildsBake) {
    const RunResult windows =
        RunWindowsTool({"--set", "Contrast=0.6", "--cube-size", "9", "--export-cube", Win("windows.cube")});
    ASSERT_EQ(windows.status, 0) << windows.err;
    const RunResult linux = RunLinuxTool({"--set", "Contrast=0.6", "--cube-size", "9", "--export-cube", dir_ / "linux.cube"});
    ASSERT_EQ(linux.status, 0) << linux.err;
    // The first line names the plugin file, which differs; everything after it must not.
    auto afterFirstLine = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    const std::string w = afterFirstLine(ReadFile(dir_ / "windows.cube"));
    EXPECT_NE(w.find("LUT_3D_SIZE 9\n"), std::string::npos) << w;
    EXPECT_EQ(w, afterFirstLine(ReadFile(dir_ / "linux.cube")));
}

TEST_F(WindowsBuild, HundredInstanceLifetimesLeaveNoGLError) {
    const RunResult r = RunWindowsTool({"--list", "--size", "16x9", "--lifetimes", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("lifetime"), std::string::npos) << r.err;
}

TEST_F(WindowsBuild, OutputOverTheInputIsRefused) {
    ASSERT_TRUE(WritePicture(dir_ / "in.png", Gradient(8, 6, true)));
    const std::string before = ReadFile(dir_ / "in.png");
    // The same file under another spelling: forward slashes instead of backslashes.
    std::string sameFile = Win("in.png");
    std::replace(sameFile.begin(), sameFile.end(), '\\', '/');
    const RunResult r = RunWindowsTool({"-i", Win("in.png"), "-o", sameFile});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("would overwrite the input"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "in.png"), before);
}

TEST_F(WindowsBuild, PassTimesPrintTheirLineWhenAsked) {
    ASSERT_TRUE(WritePicture(dir_ / "in.png", Gradient(8, 6, true)));
    // One line per 30 render calls.
    const RunResult r = RunWindowsTool({"-i", Win("in.png"), "-o", Win("out.png"), "--frames", "30"},
                                       {"FX_PASS_TIMES=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::regex line(
        "passes ms: stab [0-9.]+ fields [0-9.]+ hist [0-9.]+ pre [0-9.]+ state [0-9.]+ main [0-9.]+ blit [0-9.]+ "
        "debris [0-9.]+\\r?\\n");
    EXPECT_TRUE(std::regex_search(r.err, line)) << r.err;
}

// Frames paced at 2 per second for 7 seconds, so the log writes its first line after 5, with
// the variables set by cmd.exe in front of the tool: Wine sets USERPROFILE to its own profile
// folder in every Windows process.
RunResult RunPacedWithVariables(const std::string& input, const std::string& output,
                                const std::vector<std::pair<std::string, std::string>>& variables) {
    std::string command;
    for (const auto& [name, value] : variables) command += "set " + name + "=" + value + "&& ";
    command += WindowsPath(Binaries().tool) + " " + WindowsPath(Binaries().plugin);
    for (const std::string& a :
         std::vector<std::string>{"-i", input, "-o", output, "--frames", "14", "--fps", "2", "--realtime"})
        command += " " + a;
    return RunProgram({Binaries().wine, "cmd", "/c", command}, {"FX_PERF=1"});
}

// The log goes to the first folder of the list that holds the "perf_on" marker: the shell's
// Documents folder comes first.
TEST_F(WindowsBuild, PerformanceLogLandsInTheUsersDocumentsFolder) {
    ASSERT_TRUE(WritePicture(dir_ / "in.png", Gradient(8, 6, true)));
    fs::create_directories(dir_ / "profile/Documents/QorFX");
    WriteFile(dir_ / "profile/Documents/QorFX/perf_on", "");
    const RunResult r = RunPacedWithVariables(Win("in.png"), Win("out.png"), {{"USERPROFILE", Win("profile")}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = ReadFile(dir_ / "profile/Documents/QorFX/perf.log");
    ASSERT_FALSE(log.empty()) << "no perf.log under USERPROFILE\\Documents\\QorFX";
    const std::regex line(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  Qori Cindervale +8x6 +scale +[0-9]+%"
        " +[0-9.]+ fps  gpu +-?[0-9.]+ ms \\(max +-?[0-9.]+\\)  cpu +[0-9.]+ ms \\(max +[0-9.]+\\)");
    std::istringstream lines(log);
    std::string first;
    std::getline(lines, first);
    EXPECT_TRUE(std::regex_match(first, line)) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos) << "lines end in a bare line feed";
}

// The environment's values are taken as they are: a OneDrive value that goes through ".."
// and holds the marker comes before the profile, which holds one too.
TEST_F(WindowsBuild, PerformanceLogTakesAOneDriveValueWithDotDot) {
    ASSERT_TRUE(WritePicture(dir_ / "in.png", Gradient(8, 6, true)));
    for (const char* folder : {"onedrive/Documents/QorFX", "profile/Documents/QorFX", "elsewhere"})
        fs::create_directories(dir_ / folder);
    WriteFile(dir_ / "onedrive/Documents/QorFX/perf_on", "");
    WriteFile(dir_ / "profile/Documents/QorFX/perf_on", "");
    const RunResult r = RunPacedWithVariables(Win("in.png"), Win("out.png"),
                                              {{"OneDrive", Win("elsewhere") + "\\..\\onedrive"},
                                               {"USERPROFILE", Win("profile")}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(ReadFile(dir_ / "onedrive/Documents/QorFX/perf.log").empty()) << "no perf.log in the OneDrive folder";
    EXPECT_FALSE(fs::exists(dir_ / "profile/Documents/QorFX/perf.log")) << "the log skipped OneDrive for the profile";
}

// A stand-in ffmpeg.exe on the Windows PATH (WINEPATH adds to it) records the arguments
// and the bytes it was given: the pipe delivers every frame, arguments with spaces arrive
// whole, and the file appears under its final name only at the end.
TEST_F(WindowsBuild, VideoFramesReachFfmpegThroughAPipe) {
    const std::string standIn = Environment("FX_STAND_IN_FFMPEG_DIR");
    if (standIn.empty()) GTEST_SKIP() << "no stand-in ffmpeg.exe";
    const Picture input = Gradient(8, 6, true);
    ASSERT_TRUE(WritePicture(dir_ / "in.png", input));
    fs::create_directories(dir_ / "with space");
    const RunResult r =
        RunWindowsTool({"-i", Win("in.png"), "-o", Win("with space/clip 1.mp4"), "--frames", "3", "--set", "Mix=0"},
                       {"WINEPATH=" + WindowsPath(standIn)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"in.png", "with space"}));
    const std::string recorded = ReadFile(dir_ / "with space/clip 1.mp4");
    const size_t split = recorded.find("\n\n");
    ASSERT_NE(split, std::string::npos) << recorded.substr(0, 400);
    std::vector<std::string> args;
    std::istringstream lines(recorded.substr(0, split));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    ASSERT_FALSE(args.empty());
    EXPECT_NE(std::find(args.begin(), args.end(), "8x6"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "pad=ceil(iw/2)*2:ceil(ih/2)*2"), args.end());
    EXPECT_NE(args.back().find("with space\\clip 1.partial-"), std::string::npos) << args.back();
    std::string frames;
    for (int i = 0; i < 3; ++i) frames.append(input.rgba.begin(), input.rgba.end());
    EXPECT_TRUE(recorded.substr(split + 2) == frames) << "the raw frames arrive unchanged";
}

// The Wine prefix has no ffmpeg.exe on its PATH, as on a fresh Windows machine.
TEST_F(WindowsBuild, VideoWithoutFfmpegFailsClearly) {
    ASSERT_TRUE(WritePicture(dir_ / "in.png", Gradient(8, 6, true)));
    const RunResult r = RunWindowsTool({"-i", Win("in.png"), "-o", Win("out.mp4")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot run ffmpeg: it is not installed or not on the PATH"), std::string::npos) << r.err;
    EXPECT_EQ(dir_.Files(), std::vector<std::string>{"in.png"}) << "no partial video is left";
}

}  // namespace
