// The performance log never makes the CPU wait for the GPU: every timestamp result it
// reads was reported available first, also when the GPU runs several frames behind and
// all four slots are in flight.
//
// Each test frame ends as a presenting host's frame does, with the work flushed, and waits
// for the GPU to finish it: an implementation that runs nothing before a flush (Mesa's
// zink) would otherwise never report a result, and one that finishes later than the next
// frame would make the count of results depend on its speed. The slow GPU is played by
// the watch below, frame for frame, the same on every implementation.
#include "tests/instrumentation/instrumentation_test_util.h"
#include "tests/support/gpu_wait.h"

#include "instrumentation/perf_record.h"

#include <map>

namespace {

using instrtest::SmallHost;
using instrtest::TestClock;

// Watches the timestamp queries through the GL entry points the plugin calls. A test may
// make the GPU look slow: each issued timestamp then answers "not available" to its
// first `slowAsks` availability questions.
struct QueryWatch {
    static QueryWatch& Get() {
        static QueryWatch w;
        return w;
    }
    std::map<GLuint, bool> confirmed;  // timestamp query -> reported available since issued
    std::map<GLuint, int> asksLeft;
    int slowAsks = 0;
    int issued = 0, resultsRead = 0, readsBeforeAvailable = 0;

    PFN_fx_glQueryCounter realCounter = nullptr;
    PFN_fx_glGetQueryObjectiv realAsk = nullptr;
    PFN_fx_glGetQueryObjectui64v realRead = nullptr;

    void Install() {
        realCounter = fx_glQueryCounter;
        realAsk = fx_glGetQueryObjectiv;
        realRead = fx_glGetQueryObjectui64v;
        fx_glQueryCounter = [](GLuint id, GLenum target) {
            QueryWatch& w = Get();
            w.realCounter(id, target);
            w.confirmed[id] = false;
            w.asksLeft[id] = w.slowAsks;
            ++w.issued;
        };
        fx_glGetQueryObjectiv = [](GLuint id, GLenum pname, GLint* params) {
            QueryWatch& w = Get();
            w.realAsk(id, pname, params);
            if (pname != GL_QUERY_RESULT_AVAILABLE || !w.confirmed.count(id)) return;
            if (w.asksLeft[id] > 0) {
                --w.asksLeft[id];
                *params = 0;
            }
            w.confirmed[id] = *params != 0;
        };
        fx_glGetQueryObjectui64v = [](GLuint id, GLenum pname, GLuint64* params) {
            QueryWatch& w = Get();
            if (w.confirmed.count(id) && pname == GL_QUERY_RESULT) {
                ++w.resultsRead;
                if (!w.confirmed[id]) ++w.readsBeforeAvailable;
            }
            w.realRead(id, pname, params);
        };
    }
    void Remove() {
        fx_glQueryCounter = realCounter;
        fx_glGetQueryObjectiv = realAsk;
        fx_glGetQueryObjectui64v = realRead;
        *this = QueryWatch();
    }
};

class PerfQueries : public instrtest::PerfLogTest {
protected:
    void SetUp() override {
        PerfLogTest::SetUp();
        std::filesystem::create_directories(QorFX());
        env.Set("FX_PERF", "1");
        QueryWatch::Get().Install();
    }
    void TearDown() override {
        QueryWatch::Get().Remove();
        PerfLogTest::TearDown();
    }
    // One render call, then the GPU catches up with it.
    void RenderAndWait(FFInstanceID id) {
        ASSERT_EQ(host->Render(id), FF_SUCCESS);
        ASSERT_TRUE(testsupport::WaitForGpu()) << "the GPU did not finish a small frame";
    }
};

TEST_F(PerfQueries, ResultsAreReadOnlyOnceAvailable) {
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    // Eleven frames half a second apart: the last one closes the 5 s window and writes
    // the line, with the results of the frames before it.
    for (int frame = 0; frame < 11; ++frame) {
        ASSERT_NO_FATAL_FAILURE(RenderAndWait(id));
        TestClock::Now() += 0.5;
    }
    const QueryWatch& w = QueryWatch::Get();
    EXPECT_GT(w.resultsRead, 0);
    EXPECT_EQ(w.readsBeforeAvailable, 0);
    const auto lines = instrtest::Lines(instrtest::ReadFile(QorFX() + "/perf.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("gpu  -1.00"), std::string::npos) << lines[0];
}

TEST_F(PerfQueries, ASlowGpuFillsTheFourSlotsAndNothingWaits) {
    QueryWatch& w = QueryWatch::Get();
    w.slowAsks = 3;  // each result "arrives" several frames late
    FFInstanceID id = host->Instantiate();
    ASSERT_NE(id, nullptr);
    const auto& record = SmallHost::Effect(id)->GetPerfRecord();
    int frames = 0, mostInFlight = 0;
    for (; frames < 16; ++frames) {
        ASSERT_NO_FATAL_FAILURE(RenderAndWait(id));
        TestClock::Now() += 0.25;
        int inFlight = 0;
        for (bool p : record.pending) inFlight += p;
        mostInFlight = std::max(mostInFlight, inFlight);
    }
    EXPECT_EQ(w.readsBeforeAvailable, 0);
    EXPECT_EQ(mostInFlight, instrumentation::kPerfSlots);
    EXPECT_GT(w.resultsRead, 0);
    // Frames that found their slot busy issued no timestamps.
    EXPECT_LT(w.issued, 2 * frames);
    EXPECT_EQ(w.issued % 2, 0);
}

}  // namespace
