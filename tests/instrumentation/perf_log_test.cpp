// The performance log rendered for real: its switch, its windows, where its lines go and
// what they say. The log's clock is the test's, so seconds pass without waiting.
#include "tests/instrumentation/instrumentation_test_util.h"

#include "instrumentation/perf_line.h"
#include "instrumentation/perf_record.h"
#include "instrumentation/user_folders.h"

#include <unistd.h>

namespace {

using instrtest::Lines;
using instrtest::ParsePerfLine;
using instrtest::PerfLogTest;
using instrtest::ReadFile;
using instrtest::SmallHost;
using instrtest::TestClock;
using instrtest::Touch;
namespace fs = std::filesystem;

// The line format, written out by hand.
TEST(PerfLine, FieldsHaveTheirWidthsAlignmentAndPrecision) {
    struct Case {
        const char* name;
        instrumentation::PerfWindowFigures f;
        const char* expected;
    };
    const Case cases[] = {
        {"Qori Cindervale",
         {1920, 1080, 0.75f, 59.94, 3.414, 5.02, 0.844, 1.9},
         "2026-12-13 21:30:05  Qori Cindervale    1920x1080  scale  75%   59.9 fps  gpu   3.41 ms (max   5.02)  cpu  "
         "0.84 ms (max  1.90)\n"},
        {"Qori Cindervale",
         {32, 18, 1.f, 10.0, -1.0, 0.0, 50.0, 50.0},
         "2026-12-13 21:30:05  Qori Cindervale      32x18    scale 100%   10.0 fps  gpu  -1.00 ms (max   0.00)  cpu "
         "50.00 ms (max 50.00)\n"},
        // Names longer than 16 characters are cut; an empty one still takes 16 columns.
        {"A name longer than sixteen",
         {3840, 2160, 0.5f, 120.04, 12.345, 20.0, 100.5, 250.25},
         "2026-12-13 21:30:05  A name longer th   3840x2160  scale  50%  120.0 fps  gpu  12.35 ms (max  20.00)  cpu "
         "100.50 ms (max 250.25)\n"},
        {"",
         {640, 360, 0.6666667f, 0.2, 0.004, 0.004, 0.0, 0.0},
         "2026-12-13 21:30:05                      640x360   scale  67%    0.2 fps  gpu   0.00 ms (max   0.00)  cpu  "
         "0.00 ms (max  0.00)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(instrumentation::formatPerfLine("2026-12-13 21:30:05", c.name, c.f), c.expected) << c.name;
        EXPECT_TRUE(ParsePerfLine(c.expected).exact) << c.expected;
    }
}

TEST_F(PerfLogTest, OffWithoutTheVariableOrAMarker) {
    fs::create_directories(QorFX());
    const auto treeBefore = home.Tree();
    const int queriesBefore = testsupport::CountGLObjects().queries;
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 7.0, 1.0);  // three looks at the switch
    const auto& record = SmallHost::Effect(id)->GetPerfRecord();
    EXPECT_FALSE(record.enabled);
    EXPECT_FALSE(record.queriesCreated);
    EXPECT_EQ(testsupport::CountGLObjects().queries, queriesBefore);
    EXPECT_EQ(home.Tree(), treeBefore);
}

TEST_F(PerfLogTest, TheVariableWritesAWellFormedLineToTheDocumentsFolderAfterFiveSeconds) {
    fs::create_directories(QorFX());
    env.Set("FX_PERF", "");  // existence is enough
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    TestClock::Tick() = 0.0625;  // every render call takes 62.5 ms of CPU time
    RenderFor(id, 4.9, 0.5);
    EXPECT_FALSE(fs::exists(QorFX() + "/perf.log")) << "a line before the window ended";
    RenderFor(id, 0.3, 0.5);

    const auto lines = Lines(ReadFile(QorFX() + "/perf.log"));
    ASSERT_EQ(lines.size(), 1u);
    const auto parsed = ParsePerfLine(lines[0]);
    ASSERT_TRUE(parsed.matched) << lines[0];
    EXPECT_TRUE(parsed.exact) << lines[0];
    EXPECT_EQ(parsed.name, "Qori Cindervale ");
    EXPECT_EQ(parsed.figures.width, SmallHost::kWidth);
    EXPECT_EQ(parsed.figures.height, SmallHost::kHeight);
    EXPECT_FLOAT_EQ(parsed.figures.scale, 1.f);
    // 11 render calls, the last one ending 5.0625 s after the first began.
    EXPECT_DOUBLE_EQ(parsed.figures.framesPerSecond, 2.2);
    EXPECT_DOUBLE_EQ(parsed.figures.cpuAverageMs, 62.5);
    EXPECT_DOUBLE_EQ(parsed.figures.cpuMaxMs, 62.5);
    // The GPU figures come from real timestamps: either some arrived, or the window says -1.
    if (parsed.figures.gpuAverageMs != -1.0) {
        EXPECT_GE(parsed.figures.gpuAverageMs, 0.0);
        EXPECT_GE(parsed.figures.gpuMaxMs, parsed.figures.gpuAverageMs - 0.01);
    }
    EXPECT_EQ(home.Tree(), (std::vector<std::string>{"Documents", "Documents/QorFX", "Documents/QorFX/perf.log"}));
}

TEST_F(PerfLogTest, TheMarkerInTheThirdFolderTakesTheLog) {
    const std::string folders[] = {QorFX(), home / "onedrive/Documents/QorFX", home / "profile/Documents/QorFX",
                                   home / "public/Documents/QorFX"};
    for (const auto& f : folders) fs::create_directories(f);
    env.Set("OneDrive", home / "onedrive");
    env.Set("USERPROFILE", home / "profile");
    env.Set("PUBLIC", home / "public");
    env.Set("FX_PERF", "1");
    Touch(folders[2] + "/perf_on");
    ASSERT_EQ(instrumentation::userFolders().size(), 4u);
    EXPECT_EQ(instrumentation::userFolders()[2], folders[2] + "/");

    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 5.5, 1.0);
    EXPECT_EQ(Lines(ReadFile(folders[2] + "/perf.log")).size(), 1u);
    for (int i : {0, 1, 3}) EXPECT_FALSE(fs::exists(folders[i] + "/perf.log")) << folders[i];
}

TEST_F(PerfLogTest, CreatingTheMarkerTurnsTheLogOnWithinOneRescanAndDeletingItTurnsItOff) {
    fs::create_directories(QorFX());
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    const auto& record = SmallHost::Effect(id)->GetPerfRecord();
    RenderFor(id, 4.0, 0.5);
    EXPECT_FALSE(record.enabled);

    Touch(QorFX() + "/perf_on");
    const double created = TestClock::Now();
    while (!record.enabled && TestClock::Now() < created + 10.0) RenderFor(id, 0.5, 0.5);
    const double switchedOn = TestClock::Now() - 0.5;  // the call that saw the marker began here
    EXPECT_LE(switchedOn - created, 3.0);
    EXPECT_TRUE(record.queriesCreated);

    // The first line comes with the first call 5 s after the log came on, not before.
    RenderFor(id, switchedOn + 4.9 - TestClock::Now(), 0.5);
    EXPECT_FALSE(fs::exists(QorFX() + "/perf.log"));
    RenderFor(id, 0.5, 0.5);
    EXPECT_EQ(Lines(ReadFile(QorFX() + "/perf.log")).size(), 1u);

    fs::remove(QorFX() + "/perf_on");
    const double deleted = TestClock::Now();
    while (record.enabled && TestClock::Now() < deleted + 10.0) RenderFor(id, 0.5, 0.5);
    EXPECT_LE(TestClock::Now() - 0.5 - deleted, 3.0);
    EXPECT_FALSE(record.enabled);
    RenderFor(id, 7.0, 1.0);
    EXPECT_EQ(Lines(ReadFile(QorFX() + "/perf.log")).size(), 1u) << "lines after the marker was deleted";
}

TEST_F(PerfLogTest, AWindowWithoutGpuResultsSaysMinusOne) {
    fs::create_directories(QorFX());
    env.Set("FX_PERF", "1");
    // A GPU that never finishes within the window: no result is ever available.
    static PFN_fx_glGetQueryObjectiv real = fx_glGetQueryObjectiv;
    real = fx_glGetQueryObjectiv;
    fx_glGetQueryObjectiv = [](GLuint id, GLenum pname, GLint* params) {
        real(id, pname, params);
        if (pname == GL_QUERY_RESULT_AVAILABLE) *params = 0;
    };
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 5.5, 0.5);
    fx_glGetQueryObjectiv = real;

    const auto lines = Lines(ReadFile(QorFX() + "/perf.log"));
    ASSERT_EQ(lines.size(), 1u);
    const auto parsed = ParsePerfLine(lines[0]);
    EXPECT_TRUE(parsed.exact) << lines[0];
    EXPECT_NE(lines[0].find("gpu  -1.00 ms (max   0.00)"), std::string::npos) << lines[0];
}

TEST_F(PerfLogTest, RenderScaleIsWrittenAsAPercentage) {
    fs::create_directories(QorFX());
    env.Set("FX_PERF", "1");
    struct Case {
        const char* option;
        const char* text;
    };
    for (const Case& c : {Case{"75%", "scale  75%"}, Case{"Full", "scale 100%"}}) {
        fs::remove(QorFX() + "/perf.log");
        FFInstanceID id = host->Instantiate();
        ASSERT_NE(id, nullptr);
        const float index = std::string(c.option) == "75%" ? 2.f : 1.f;
        ASSERT_EQ(host->Plugin().SetParamByName(id, "Render_Scale", index), FF_SUCCESS);
        RenderFor(id, 5.5, 1.0);
        const auto lines = Lines(ReadFile(QorFX() + "/perf.log"));
        ASSERT_EQ(lines.size(), 1u) << c.option;
        EXPECT_NE(lines[0].find(c.text), std::string::npos) << lines[0];
        EXPECT_TRUE(ParsePerfLine(lines[0]).exact) << lines[0];
        host.reset(new SmallHost);
    }
}

TEST_F(PerfLogTest, SeveralInstancesAppendWholeLinesEndingInALineFeed) {
    fs::create_directories(QorFX());
    Touch(QorFX() + "/perf.log");
    env.Set("FX_PERF", "1");
    FFInstanceID a = host->Instantiate();
    FFInstanceID b = host->Instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const double end = TestClock::Now() + 10.5;
    while (TestClock::Now() < end) {
        ASSERT_EQ(host->Render(a), FF_SUCCESS);
        ASSERT_EQ(host->Render(b), FF_SUCCESS);
        TestClock::Now() += 1.0;
    }
    const std::string text = ReadFile(QorFX() + "/perf.log");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u) << text;  // two windows of two instances
    for (const auto& line : lines) EXPECT_TRUE(ParsePerfLine(line).exact) << line;
}

TEST_F(PerfLogTest, AnUnwritableFolderLosesLinesSilentlyWhileMeasuringGoesOn) {
    env.Set("FX_PERF", "1");
    // Documents exists but QorFX does not: the log may not make it.
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    const auto& record = SmallHost::Effect(id)->GetPerfRecord();
    testing::internal::CaptureStderr();
    RenderFor(id, 5.5, 1.0);
    EXPECT_TRUE(record.enabled);
    EXPECT_EQ(home.Tree(), std::vector<std::string>{"Documents"});
    EXPECT_EQ(record.windowStart, 105.0) << "the window did not start again";

    // A folder in the place of the file cannot be opened for appending either.
    fs::create_directories(QorFX() + "/perf.log");
    RenderFor(id, 5.5, 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_directory(QorFX() + "/perf.log"));
    EXPECT_EQ(record.windowStart, 110.0);
    EXPECT_EQ(record.frames, 1);
    EXPECT_TRUE(record.queriesCreated);
}

TEST_F(PerfLogTest, TheLogFileIsNotFollowedThroughALink) {
    fs::create_directories(QorFX());
    env.Set("FX_PERF", "1");
    const std::string elsewhere = home / "elsewhere.txt";
    Touch(elsewhere);
    fs::create_symlink(elsewhere, QorFX() + "/perf.log");
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 5.5, 1.0);
    EXPECT_EQ(ReadFile(elsewhere), "");
}

TEST_F(PerfLogTest, WithoutAnyUserFolderNothingIsWrittenToTheWorkingFolder) {
    env.Unset("HOME");
    env.Set("FX_PERF", "1");
    ASSERT_TRUE(instrumentation::userFolders().empty());
    const fs::path before = fs::current_path();
    fs::current_path(home.Path());
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 5.5, 1.0);
    fs::current_path(before);
    EXPECT_TRUE(SmallHost::Effect(id)->GetPerfRecord().enabled);
    EXPECT_EQ(home.Tree(), std::vector<std::string>{"Documents"});
}

TEST_F(PerfLogTest, ReleasingTheInstanceDeletesItsQueries) {
    env.Set("FX_PERF", "1");
    const int queriesBefore = testsupport::CountGLObjects().queries;
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 1.0, 0.25);
    EXPECT_EQ(testsupport::CountGLObjects().queries, queriesBefore + 2 * instrumentation::kPerfSlots);
    host.reset(new SmallHost);
    EXPECT_EQ(testsupport::CountGLObjects().queries, queriesBefore);
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR));
}

}  // namespace
