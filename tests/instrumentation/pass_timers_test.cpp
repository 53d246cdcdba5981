// GPU pass timing: nothing without its switch; with it, one line per 30 successful render
// calls in the exact format, both inside this program and in a host process that loads
// the plugin binary with FX_PASS_TIMES set.
#include "tests/instrumentation/instrumentation_test_util.h"

#include "instrumentation/pass_timers.h"
#include "tests/tools/tool_runner.h"

#include <regex>

namespace {

using instrtest::SmallHost;

const std::regex& PassLine() {
    static const std::regex line(
        R"(passes ms: stab (\d+\.\d{3}) fields (\d+\.\d{3}) hist (\d+\.\d{3}) pre (\d+\.\d{3}) state (\d+\.\d{3}) main (\d+\.\d{3}) blit (\d+\.\d{3}) debris (\d+\.\d{3}))");
    return line;
}

// The eight figures of each pass-time line of `text`; `others` counts the lines that
// mention pass times without having the format.
std::vector<std::vector<double>> PassLines(const std::string& text, int* others = nullptr) {
    std::vector<std::vector<double>> found;
    for (const std::string& line : instrtest::Lines(text)) {
        std::smatch m;
        if (line.back() == '\n' && std::regex_match(line.begin(), line.end() - 1, m, PassLine())) {
            std::vector<double> figures;
            for (size_t k = 1; k < m.size(); ++k) figures.push_back(std::stod(m[k]));
            found.push_back(figures);
        } else if (others && line.find("passes ms") != std::string::npos) {
            ++*others;
        }
    }
    return found;
}

// Pass timing switched on for one test, as if FX_PASS_TIMES had been set at load; the
// log's switch is kept off by a temporary home without markers.
class PassTimersTest : public instrtest::PerfLogTest {
protected:
    void TearDown() override {
        auto& t = instrumentation::passTimers();
        t.enabled = wasEnabled;
        t.calls = 0;
        for (double& s : t.sumMs) s = 0.0;
        PerfLogTest::TearDown();
    }
    const bool wasEnabled = instrumentation::passTimers().enabled;
};

TEST_F(PassTimersTest, OffByDefaultCreatesNoQueryAndWritesNothing) {
    if (std::getenv("FX_PASS_TIMES")) GTEST_SKIP() << "FX_PASS_TIMES is set for this run";
    ASSERT_FALSE(instrumentation::passTimers().enabled);
    const int queriesBefore = testsupport::CountGLObjects().queries;
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    testing::internal::CaptureStderr();
    for (int i = 0; i < instrumentation::kReportEvery; ++i) ASSERT_EQ(host->Render(id), FF_SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(instrumentation::passTimers().created);
    EXPECT_EQ(testsupport::CountGLObjects().queries, queriesBefore);
}

TEST_F(PassTimersTest, ALineAfterEvery30thSuccessfulRenderCallAndFailedCallsDoNotCount) {
    instrumentation::passTimers().enabled = true;
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 29; ++i) ASSERT_EQ(host->Render(id), FF_SUCCESS);
    EXPECT_EQ(host->RenderWithoutInput(id), FF_FAIL);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(instrumentation::passTimers().calls, 29);

    testing::internal::CaptureStderr();
    ASSERT_EQ(host->Render(id), FF_SUCCESS);
    err = testing::internal::GetCapturedStderr();
    int malformed = 0;
    auto lines = PassLines(err, &malformed);
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_EQ(malformed, 0) << err;
    EXPECT_EQ(instrtest::Lines(err).size(), 1u) << "anything besides the line: " << err;
    double total = 0.0;
    for (double ms : lines[0]) total += ms;
    EXPECT_GT(total, 0.0) << "the frame took no GPU time at all: " << err;

    testing::internal::CaptureStderr();
    for (int i = 0; i < 30; ++i) ASSERT_EQ(host->Render(id), FF_SUCCESS);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PassLines(err).size(), 1u) << err;

    // Every stage's query was ended: a new elapsed-time query can begin.
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR));
    GLuint probe = 0;
    glGenQueries(1, &probe);
    glBeginQuery(GL_TIME_ELAPSED, probe);
    glEndQuery(GL_TIME_ELAPSED);
    EXPECT_EQ(testsupport::DrainGLErrors(), GLenum(GL_NO_ERROR)) << "a pass timer was left running";
    glDeleteQueries(1, &probe);
}

// Elapsed times the test chooses: every read of stage k's query answers kStageNs[k] times
// the factor of the current render call.
struct ScriptedStageTimes {
    static constexpr GLuint64 kStageNs[instrumentation::kPassCount] = {125000,  1250000, 2375000, 3500000,
                                                                       4625000, 5750000, 6875000, 8000000};
    static double& Factor() {
        static double factor = 1.0;
        return factor;
    }
    static PFN_fx_glGetQueryObjectui64v& Real() {
        static PFN_fx_glGetQueryObjectui64v real = nullptr;
        return real;
    }
    static void Install() {
        Real() = fx_glGetQueryObjectui64v;
        fx_glGetQueryObjectui64v = [](GLuint id, GLenum pname, GLuint64* params) {
            const instrumentation::PassTimers& t = instrumentation::passTimers();
            for (int k = 0; k < instrumentation::kPassCount; ++k) {
                if (t.created && t.query[k] == id && pname == GL_QUERY_RESULT) {
                    *params = GLuint64(double(kStageNs[k]) * Factor());
                    return;
                }
            }
            Real()(id, pname, params);
        };
    }
    static void Remove() {
        fx_glGetQueryObjectui64v = Real();
        Factor() = 1.0;
    }
    // Installed for one scope, also when an assertion leaves it early.
    struct Scope {
        Scope() { Install(); }
        ~Scope() { Remove(); }
    };
};

// Each stage takes its own time, different in every render call, so each column of the line
// has a figure no other column has: a column in the wrong place, in the wrong unit, divided
// by the wrong count or carried over into the next line shows by name.
TEST_F(PassTimersTest, EachColumnIsItsOwnStagesAverageInMilliseconds) {
    instrumentation::passTimers().enabled = true;
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    const ScriptedStageTimes::Scope scripted;
    const char* const names[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
    // Second line: every stage three times as long as in the first.
    for (const double scale : {1.0, 3.0}) {
        testing::internal::CaptureStderr();
        for (int call = 0; call < instrumentation::kReportEvery; ++call) {
            ScriptedStageTimes::Factor() = scale * (call % 2 ? 1.5 : 0.5);  // averages to `scale`
            ASSERT_EQ(host->Render(id), FF_SUCCESS);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const auto lines = PassLines(err);
        ASSERT_EQ(lines.size(), 1u) << err;
        for (int k = 0; k < instrumentation::kPassCount; ++k) {
            const double expected = double(ScriptedStageTimes::kStageNs[k]) * scale / 1e6;
            EXPECT_NEAR(lines[0][size_t(k)], expected, 5e-4)
                << "column \"" << names[k] << "\" of the line for stage times x" << scale << ": " << err;
        }
        if (scale == 1.0) {
            EXPECT_EQ(err,
                      "passes ms: stab 0.125 fields 1.250 hist 2.375 pre 3.500 state 4.625 main 5.750 blit 6.875 "
                      "debris 8.000\n");
        }
    }
}

TEST_F(PassTimersTest, InstancesShareOneCountAndTheQueriesAreMadeOnce) {
    instrumentation::passTimers().enabled = true;
    FFInstanceID a = host->Instantiate();
    FFInstanceID b = host->Instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_EQ(host->Render(a), FF_SUCCESS);
    ASSERT_EQ(host->Render(b), FF_SUCCESS);
    const int queries = testsupport::CountGLObjects().queries;
    for (int i = 1; i < 15; ++i) {
        ASSERT_EQ(host->Render(a), FF_SUCCESS);
        ASSERT_EQ(host->Render(b), FF_SUCCESS);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PassLines(err).size(), 1u) << "15 calls of each of two instances: " << err;
    EXPECT_EQ(testsupport::CountGLObjects().queries, queries);
}

// A separate host process: the switch is read when the library is loaded.
TEST(PassTimesHostProcess, SixtyFramesWithTheVariablePrintExactlyTwoLines) {
    toolrunner::TempDir dir;
    const std::vector<std::string> args = {FX_PLUGIN_PATH, "--frames", "60", "--size", "32x18", "-o", dir / "out.png"};
    // An empty value switches it on too; the home keeps a user's log marker out of the run.
    const toolrunner::RunResult r =
        toolrunner::RunTool(args, {"FX_PASS_TIMES=", "HOME=" + dir.path(), "XDG_CONFIG_HOME=" + dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    int malformed = 0;
    EXPECT_EQ(PassLines(r.err, &malformed).size(), 2u) << r.err;
    EXPECT_EQ(malformed, 0) << r.err;
}

}  // namespace
