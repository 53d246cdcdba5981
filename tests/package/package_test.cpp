// One unpacked release package on its own: its ffgl-render loads its plugin, both carry
// the release number of the archive, and a graded still matches the grade's formulas.
// scripts/check-dist.sh unpacks each archive into an empty folder outside the source tree
// and runs this program with
//   FX_PACKAGE_DIR      the unpacked folder (plugin and tool at its top)
//   FX_PACKAGE_VERSION  the version in the archive's name, MAJOR.MINOR.PATCH
//   FX_WINE             set for the Windows package: its .exe and .dll run under Wine
// Nothing of the build tree is run: only the checker and its reference live there.
#include "tests/support/grade_reference.h"
#include "tests/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace toolrunner;

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Package {
    std::string dir = Environment("FX_PACKAGE_DIR");
    std::string version = Environment("FX_PACKAGE_VERSION");
    std::string wine = Environment("FX_WINE");
    bool Available() const { return !dir.empty() && !version.empty(); }
    bool Windows() const { return !wine.empty(); }
    std::string Tool() const { return dir + (Windows() ? "/ffgl-render.exe" : "/ffgl-render"); }
    std::string Plugin() const { return dir + (Windows() ? "/QoriCindervale.dll" : "/QoriCindervale.so"); }
    // What the plugin information record can say of the version: major and minor.
    std::string RecordVersion() const { return version.substr(0, version.rfind('.')); }
};

const Package& Unpacked() {
    static const Package package;
    return package;
}

// Paths as the tool takes them: Wine's drive Z: is the Linux root.
std::string ToolPath(const std::string& linuxPath) {
    if (!Unpacked().Windows()) return linuxPath;
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

RunResult RunPackagedTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    if (Unpacked().Windows()) argv.push_back(Unpacked().wine);
    argv.push_back(Unpacked().Tool());
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

class UnpackedPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Unpacked().Available()) GTEST_SKIP() << "run through scripts/check-dist.sh (make test)";
    }
    TempDir dir_;
};

TEST_F(UnpackedPackage, ToolAndPluginCarryTheArchivesVersion) {
    const RunResult tool = RunPackagedTool({"--version"});
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.out.substr(0, tool.out.find_first_of("\r\n")), "ffgl-render " + Unpacked().version);

    const RunResult list = RunPackagedTool({ToolPath(Unpacked().Plugin()), "--list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The frozen identity, and the version a host reads from the record.
    EXPECT_EQ(list.out.substr(0, list.out.find_first_of("\r\n")),
              "Qori Cindervale (QC47, effect, FFGL 2.1, version " + Unpacked().RecordVersion() + "): 21 parameters");
}

// Rows differ from top to bottom, so a picture turned over on the way also fails; Amount
// and Balance away from their defaults show that settings reach the packaged plugin.
TEST_F(UnpackedPackage, GradedStillMatchesTheFormulas) {
    const Picture input = Gradient(8, 6, true);
    ASSERT_TRUE(WritePicture(dir_ / "in.png", input));
    const RunResult r = RunPackagedTool({ToolPath(Unpacked().Plugin()), "-i", ToolPath(dir_ / "in.png"), "-o",
                                         ToolPath(dir_ / "out.png"), "--set", "Amount=0.6", "--set", "Balance=0.4"});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture out;
    ASSERT_TRUE(ReadPicture(dir_ / "out.png", &out));
    ASSERT_EQ(out.width, input.width);
    ASSERT_EQ(out.height, input.height);
    testsupport::GradeSettings settings;
    settings.amount = 0.6f;
    settings.balance = 0.4f;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            const uint8_t* in = input.at(x, y);
            const auto expected =
                testsupport::GradeReference({in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1.0f}, settings);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out.at(x, y)[k], expected[size_t(k)] * 255.0f, 1.0f)
                    << "pixel " << x << "," << y << " channel " << k;
            EXPECT_EQ(out.at(x, y)[3], 255);
        }
}

}  // namespace
