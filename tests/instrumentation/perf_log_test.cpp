// The performance log rendered for real: its switch, its windows, where its lines go and
// what they say. The log's clock is the test's, so seconds pass without waiting.
#include "tests/instrumentation/instrumentation_test_util.h"

#include "instrumentation/perf_line.h"
#include "instrumentation/perf_record.h"
#include "instrumentation/user_folders.h"
#include "platform/user_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>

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

// The environment's spelling of a folder is its owner's business: a OneDrive value that goes
// through ".." and holds the marker comes before a user profile that holds one as well.
TEST_F(PerfLogTest, AOneDriveValueWithDotDotAndAMarkerTakesTheLogBeforeTheProfile) {
    const std::string oneDrive = home / "onedrive/Documents/QorFX", profile = home / "profile/Documents/QorFX";
    for (const auto& f : {oneDrive, profile, home / "elsewhere"}) fs::create_directories(f);
    env.Set("OneDrive", home / "elsewhere/../onedrive");
    env.Set("USERPROFILE", home / "profile");
    Touch(oneDrive + "/perf_on");
    Touch(profile + "/perf_on");

    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    RenderFor(id, 5.5, 1.0);
    EXPECT_EQ(Lines(ReadFile(oneDrive + "/perf.log")).size(), 1u) << "no line in the OneDrive folder";
    EXPECT_FALSE(fs::exists(profile + "/perf.log")) << "the log skipped the OneDrive folder for the profile";
}

// The folders are searched in list order and the first with a marker takes the log; FX_PERF
// alone takes the first folder of the list.
TEST_F(PerfLogTest, TheFirstFolderInListOrderWithAMarkerTakesTheLog) {
    const std::string folders[] = {QorFX() + "/", home / "onedrive/Documents/QorFX/",
                                   home / "profile/Documents/QorFX/", home / "public/Documents/QorFX/"};
    for (const auto& f : folders) fs::create_directories(f);
    env.Set("OneDrive", home / "onedrive");
    env.Set("USERPROFILE", home / "profile");
    env.Set("PUBLIC", home / "public");
    struct Case {
        const char* what;
        std::vector<int> markers;
        bool fxPerf;
        int expected;  // index of the log's folder, -1 for off
    };
    const Case cases[] = {
        {"markers in the second and fourth", {1, 3}, false, 1},
        {"markers in the third and fourth", {2, 3}, false, 2},
        {"markers in the first and third", {0, 2}, false, 0},
        {"markers in the second and third, with FX_PERF", {1, 2}, true, 1},
        {"a marker in the fourth only", {3}, false, 3},
        {"no marker, FX_PERF: the first folder", {}, true, 0},
        {"no marker, no FX_PERF: off", {}, false, -1},
    };
    for (const Case& c : cases) {
        for (const auto& f : folders) fs::remove(f + "perf_on");
        for (int m : c.markers) Touch(folders[m] + "perf_on");
        if (c.fxPerf)
            env.Set("FX_PERF", "1");
        else
            env.Unset("FX_PERF");
        instrumentation::forgetPerfSwitch();
        instrumentation::perfRescanIfDue(TestClock::Now());
        const instrumentation::PerfSwitch& s = instrumentation::perfSwitch();
        EXPECT_EQ(s.perfOn, c.expected >= 0) << c.what;
        EXPECT_EQ(s.perfDir, c.expected >= 0 ? folders[c.expected] : std::string()) << c.what;
    }
}

// The process-wide switch is looked at again 3 seconds after a scan, not before; a due time
// more than 10 seconds ahead means the clock went back and is not waited for.
TEST_F(PerfLogTest, TheSwitchIsScannedAgainAfterThreeSeconds) {
    fs::create_directories(QorFX());
    instrumentation::perfRescanIfDue(200.0);
    EXPECT_FALSE(instrumentation::perfSwitch().perfOn);
    Touch(QorFX() + "/perf_on");
    instrumentation::perfRescanIfDue(202.9);
    EXPECT_FALSE(instrumentation::perfSwitch().perfOn) << "scanned again before 3 s";
    instrumentation::perfRescanIfDue(203.0);
    EXPECT_TRUE(instrumentation::perfSwitch().perfOn) << "not scanned again at 3 s";
    fs::remove(QorFX() + "/perf_on");
    instrumentation::perfRescanIfDue(192.9);  // the clock went back by more than 10 s
    EXPECT_FALSE(instrumentation::perfSwitch().perfOn) << "a clock that went back stopped the scans";
}

// Timestamps the test chooses: the end of frame f lies durationsNs[f] after its start, and
// every result is available as soon as it is asked for.
struct ScriptedGpu {
    static ScriptedGpu& Get() {
        static ScriptedGpu g;
        return g;
    }
    const instrumentation::PerfRecord* record = nullptr;
    std::vector<GLuint64> durationsNs;
    size_t frame = 0;
    GLuint64 clockNs = 7000000000000ull;
    std::map<GLuint, GLuint64> stamps;
    PFN_fx_glQueryCounter realCounter = nullptr;
    PFN_fx_glGetQueryObjectiv realAsk = nullptr;
    PFN_fx_glGetQueryObjectui64v realRead = nullptr;

    void Install(const instrumentation::PerfRecord& r, std::vector<GLuint64> durations) {
        record = &r;
        durationsNs = std::move(durations);
        realCounter = fx_glQueryCounter;
        realAsk = fx_glGetQueryObjectiv;
        realRead = fx_glGetQueryObjectui64v;
        fx_glQueryCounter = [](GLuint id, GLenum target) {
            ScriptedGpu& g = Get();
            g.realCounter(id, target);
            const GLuint* q = g.record->query;
            const auto index = std::find(q, q + std::size(g.record->query), id) - q;
            if (index % 2 == 1) {  // an end: the frame's work took its duration
                g.clockNs += g.frame < g.durationsNs.size() ? g.durationsNs[g.frame] : 0;
                ++g.frame;
            }
            g.stamps[id] = g.clockNs;
            if (index % 2 == 1) g.clockNs += 9000000;  // the GPU idles between frames
        };
        fx_glGetQueryObjectiv = [](GLuint id, GLenum pname, GLint* params) {
            ScriptedGpu& g = Get();
            g.realAsk(id, pname, params);
            if (pname == GL_QUERY_RESULT_AVAILABLE && g.stamps.count(id)) *params = 1;
        };
        fx_glGetQueryObjectui64v = [](GLuint id, GLenum pname, GLuint64* params) {
            ScriptedGpu& g = Get();
            if (pname == GL_QUERY_RESULT && g.stamps.count(id)) {
                *params = g.stamps[id];
                return;
            }
            g.realRead(id, pname, params);
        };
    }
    void Remove() {
        fx_glQueryCounter = realCounter;
        fx_glGetQueryObjectiv = realAsk;
        fx_glGetQueryObjectui64v = realRead;
        *this = ScriptedGpu();
    }
    // Installed for one scope, also when an assertion leaves it early.
    struct Scope {
        Scope(const instrumentation::PerfRecord& r, std::vector<GLuint64> durations) {
            Get().Install(r, std::move(durations));
        }
        ~Scope() { Get().Remove(); }
    };
};

// Every field of a line has a figure that no other field has, from a scripted GPU, a
// scripted clock and a render scale below 1, so a field in the wrong place, in the wrong
// unit or divided by the wrong count shows by name.
TEST_F(PerfLogTest, EveryFieldOfALineCarriesItsOwnFigure) {
    fs::create_directories(QorFX());
    env.Set("FX_PERF", "1");
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(host->Plugin().SetParamByName(id, "Render_Scale", 2.f), FF_SUCCESS);  // 75%
    // GPU milliseconds of frames 0 to 5: the results of frames 0 to 4 arrive within the
    // window (average 2.30, maximum 4.25); frame 5's arrives after the line.
    std::optional<ScriptedGpu::Scope> scripted(std::in_place, SmallHost::Effect(id)->GetPerfRecord(),
                                               std::vector<GLuint64>{1500000, 4250000, 2000000, 3000000, 750000, 6000000});
    // CPU seconds of the six render calls, one per second: average 13 ms, maximum 28 ms.
    const double cpuSeconds[] = {0.004, 0.012, 0.008, 0.016, 0.028, 0.010};
    std::string before, after;
    for (size_t f = 0; f < std::size(cpuSeconds); ++f) {
        const double start = TestClock::Now();
        TestClock::Tick() = cpuSeconds[f];
        if (f + 1 == std::size(cpuSeconds)) before = platform::LocalDateTime();
        EXPECT_EQ(host->Render(id), FF_SUCCESS);
        if (f + 1 == std::size(cpuSeconds)) after = platform::LocalDateTime();
        TestClock::Now() = start + 1.0;
    }
    scripted.reset();

    const auto lines = Lines(ReadFile(QorFX() + "/perf.log"));
    ASSERT_EQ(lines.size(), 1u) << "the line is due with the sixth call, 5 s after the first";
    const auto parsed = ParsePerfLine(lines[0]);
    ASSERT_TRUE(parsed.matched) << lines[0];
    EXPECT_TRUE(parsed.exact) << lines[0];
    EXPECT_TRUE(parsed.dateTime == before || parsed.dateTime == after)
        << "date and time " << parsed.dateTime << ", written between " << before << " and " << after;
    EXPECT_EQ(parsed.name, "Qori Cindervale ") << "plugin name";
    const instrumentation::PerfWindowFigures& got = parsed.figures;
    const struct {
        const char* field;
        double got, expected;
    } fields[] = {
        {"width", double(got.width), SmallHost::kWidth},
        {"height", double(got.height), SmallHost::kHeight},
        {"render scale", double(got.scale), 0.75},
        {"frames per second (6 calls in 5.010 s)", got.framesPerSecond, 1.2},
        {"GPU average ms", got.gpuAverageMs, 2.30},
        {"GPU maximum ms", got.gpuMaxMs, 4.25},
        {"CPU average ms", got.cpuAverageMs, 13.00},
        {"CPU maximum ms", got.cpuMaxMs, 28.00},
    };
    for (const auto& f : fields) EXPECT_NEAR(f.got, f.expected, 1e-6) << f.field << " in: " << lines[0];
    EXPECT_EQ(lines[0].substr(19), "  Qori Cindervale      32x18    scale  75%    1.2 fps  gpu   2.30 ms (max   4.25)  cpu "
                                   "13.00 ms (max 28.00)\n");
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

// Changes the working folder for one scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : before_(fs::current_path()) { fs::current_path(path); }
    ~WorkingFolder() { fs::current_path(before_); }

private:
    fs::path before_;
};

// Whoever set FX_PERF asked for the log: with no user folder at all it goes to "perf.log" in
// the working folder, opened as safely as in a user folder.
TEST_F(PerfLogTest, WithoutAnyUserFolderTheVariableWritesPerfLogInTheWorkingFolder) {
    env.Unset("HOME");
    env.Set("FX_PERF", "1");
    ASSERT_TRUE(instrumentation::userFolders().empty());
    const std::string earlier = "an earlier line\n";
    struct Case {
        const char* what;
        void (*prepare)(const instrtest::TempFolder& work, const std::string& earlier);
        int linesWritten;  // new lines in a regular perf.log; -1: perf.log must stay as it was made
    };
    const Case cases[] = {
        {"no file yet: made, with one line", [](const instrtest::TempFolder&, const std::string&) {}, 1},
        {"a file with a line: one more appended",
         [](const instrtest::TempFolder& work, const std::string& text) {
             std::ofstream(work / "perf.log", std::ios::binary) << text;
         },
         1},
        {"a link: not followed",
         [](const instrtest::TempFolder& work, const std::string&) {
             Touch(work / "elsewhere.txt");
             fs::create_symlink(work / "elsewhere.txt", work / "perf.log");
         },
         -1},
        {"a folder: left alone", [](const instrtest::TempFolder& work,
                                    const std::string&) { fs::create_directories(work / "perf.log"); },
         -1},
        {"a FIFO without a reader: neither blocks nor is written",
         [](const instrtest::TempFolder& work, const std::string&) {
             ASSERT_EQ(mkfifo((work / "perf.log").c_str(), 0644), 0);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        instrtest::TempFolder work;
        c.prepare(work, earlier);
        const auto made = work.Tree();
        const bool hadLine = fs::is_regular_file(work / "perf.log") && !fs::is_symlink(work / "perf.log");
        {
            WorkingFolder inWork(work.Path());
            FFInstanceID id = host->Instantiate();
            ASSERT_NE(id, nullptr);
            RenderFor(id, 5.5, 1.0);
            EXPECT_TRUE(SmallHost::Effect(id)->GetPerfRecord().enabled);
            host.reset(new SmallHost);
        }
        EXPECT_EQ(home.Tree(), std::vector<std::string>{"Documents"}) << "written outside the working folder";
        if (c.linesWritten < 0) {
            EXPECT_EQ(work.Tree(), made);
            if (fs::is_symlink(work / "perf.log")) {
                EXPECT_EQ(ReadFile(work / "elsewhere.txt"), "") << "the line went through the link";
            }
            continue;
        }
        EXPECT_EQ(work.Tree(), std::vector<std::string>{"perf.log"});
        const auto lines = Lines(ReadFile(work / "perf.log"));
        ASSERT_EQ(lines.size(), size_t(c.linesWritten + (hadLine ? 1 : 0))) << ReadFile(work / "perf.log");
        if (hadLine) {
            EXPECT_EQ(lines.front(), earlier);
        }
        EXPECT_TRUE(ParsePerfLine(lines.back()).exact) << lines.back();
    }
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
