// Shared pieces of the instrumentation tests: a temporary user home with the environment
// pointed at it, the log's clock under the test's control, frames rendered through the
// plugin linked into the test program, and the log line taken apart.
#pragma once

#include "framework/fx_base.h"
#include "instrumentation/perf_clock.h"
#include "instrumentation/perf_line.h"
#include "instrumentation/perf_switch.h"
#include "tests/support/egl_context.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace instrtest {

namespace fs = std::filesystem;

// The variables the log and its folder list read.
inline const std::vector<std::string>& WatchedVariables() {
    static const std::vector<std::string> names = {"HOME",    "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "OneDrive",
                                                   "USERPROFILE", "PUBLIC",      "FX_PERF"};
    return names;
}

// Sets the watched variables for one test and gives the old values back afterwards.
class EnvironmentGuard {
public:
    EnvironmentGuard() {
        for (const std::string& name : WatchedVariables()) {
            const char* v = std::getenv(name.c_str());
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(name.c_str());
        }
    }
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
    void Unset(const std::string& name) { unsetenv(name.c_str()); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "qorfx-instr-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    // Every file and folder inside, relative, sorted.
    std::vector<std::string> Tree() const {
        std::vector<std::string> entries;
        for (const auto& e : fs::recursive_directory_iterator(path_))
            entries.push_back(fs::relative(e.path(), path_).string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << ""; }

// Lines of a file, each with its line feed.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// The log's clock, moved by the test. Each read also moves it by `tick`, so the two
// reads of a render call lie `tick` apart.
struct TestClock {
    static double& Now() {
        static double now = 0.0;
        return now;
    }
    static double& Tick() {
        static double tick = 0.0;
        return tick;
    }
    static double Read() {
        const double t = Now();
        Now() += Tick();
        return t;
    }
};

// A parsed log line; `exact` is true when formatting the parsed figures again gives back
// the same bytes, i.e. every field has its width, alignment and precision.
struct ParsedLine {
    bool matched = false;
    bool exact = false;
    std::string dateTime, name;
    instrumentation::PerfWindowFigures figures;
};

inline ParsedLine ParsePerfLine(const std::string& line) {
    static const std::regex pattern(
        R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  (.{16})  +(\d+)x(\d+) +scale +(\d+)%  +(\d+\.\d) fps  gpu +(-?\d+\.\d\d) ms \(max +(\d+\.\d\d)\)  cpu +(\d+\.\d\d) ms \(max +(\d+\.\d\d)\)\n$)");
    ParsedLine p;
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) return p;
    p.matched = true;
    p.dateTime = m[1];
    p.name = m[2];
    p.figures.width = std::stoi(m[3]);
    p.figures.height = std::stoi(m[4]);
    p.figures.scale = std::stof(m[5]) / 100.f;
    p.figures.framesPerSecond = std::stod(m[6]);
    p.figures.gpuAverageMs = std::stod(m[7]);
    p.figures.gpuMaxMs = std::stod(m[8]);
    p.figures.cpuAverageMs = std::stod(m[9]);
    p.figures.cpuMaxMs = std::stod(m[10]);
    std::string name = p.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    p.exact = instrumentation::formatPerfLine(p.dateTime, name, p.figures) == line;
    return p;
}

// A picture that differs left to right and top to bottom.
inline std::vector<float> Picture(int w, int h) {
    std::vector<float> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* px = &p[(size_t(y) * w + x) * 4];
            px[0] = float(x) / float(w - 1);
            px[1] = float(y) / float(h - 1);
            px[2] = 0.3f;
            px[3] = 1.f;
        }
    return p;
}

// A host with one input and one output of the same small size, speaking to the plugin
// linked into this program.
class SmallHost {
public:
    static constexpr int kWidth = 32, kHeight = 18;
    SmallHost() : input_(kWidth, kHeight, Picture(kWidth, kHeight)), target_(kWidth, kHeight) {}
    FFInstanceID Instantiate() {
        FFInstanceID id = plugin_.Instantiate(kWidth, kHeight);
        if (id) instances_.push_back(id);
        return id;
    }
    FFUInt32 Render(FFInstanceID id) {
        target_.Bind();
        return plugin_.Process(id, &input_.Record(), target_.Fbo());
    }
    // A render call without an input picture: fails before any stage begins.
    FFUInt32 RenderWithoutInput(FFInstanceID id) {
        target_.Bind();
        return plugin_.Process(id, nullptr, target_.Fbo());
    }
    static FXBase* Effect(FFInstanceID id) { return dynamic_cast<FXBase*>(static_cast<CFFGLPlugin*>(id)); }
    const testsupport::PluginLibrary& Plugin() const { return plugin_; }
    ~SmallHost() {
        for (FFInstanceID id : instances_) plugin_.Deinstantiate(id);
    }

private:
    testsupport::PluginLibrary plugin_{testsupport::PluginLibrary::InProcessTag{}};
    testsupport::HostTexture input_;
    testsupport::HostTarget target_;
    std::vector<FFInstanceID> instances_;
};

// One instance that lives as long as the test program, so the programs every instance
// shares stay in the program cache and are compiled once, not once per test.
inline void KeepProgramsCompiled() {
    static testsupport::PluginLibrary* plugin = new testsupport::PluginLibrary(testsupport::PluginLibrary::InProcessTag{});
    static FFInstanceID keeper = plugin->Instantiate(SmallHost::kWidth, SmallHost::kHeight);
    (void)keeper;
}

// A user home in a temporary folder, with the environment pointed at it, the other
// folder sources cleared and the log's clock in the test's hand.
class PerfLogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::MainContext();
        KeepProgramsCompiled();
    }
    void SetUp() override {
        testsupport::MakeMainContextCurrent();
        testsupport::DrainGLErrors();
        env.Set("HOME", home.Path());
        fs::create_directories(home / "Documents");
        instrumentation::forgetPerfSwitch();
        TestClock::Now() = 100.0;
        TestClock::Tick() = 0.0;
        instrumentation::setPerfClock(&TestClock::Read);
    }
    void TearDown() override {
        host.reset();
        instrumentation::setPerfClock(nullptr);
        instrumentation::forgetPerfSwitch();
    }
    // The documents QorFX folder of the temporary home.
    std::string QorFX() const { return home / "Documents/QorFX"; }
    // Renders until the clock has moved by `seconds`, `step` per render call.
    int RenderFor(FFInstanceID id, double seconds, double step) {
        const double end = TestClock::Now() + seconds;
        int frames = 0;
        while (TestClock::Now() < end) {
            const double before = TestClock::Now();
            EXPECT_EQ(host->Render(id), FF_SUCCESS);
            TestClock::Now() = before + step;
            ++frames;
        }
        return frames;
    }

    TempFolder home;
    EnvironmentGuard env;
    std::unique_ptr<SmallHost> host = std::make_unique<SmallHost>();
};

}  // namespace instrtest
