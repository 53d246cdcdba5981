// The macOS documents folder, built here: $HOME/Documents, whatever the XDG settings say;
// with the folder list and the perf_on marker rule that every platform shares, and the
// working folder when there is no folder at all.
#include "tests/instrumentation/instrumentation_test_util.h"

#include "instrumentation/user_folders.h"
#include "platform/user_files.h"

namespace {

using instrtest::EnvironmentGuard;
using instrtest::TempFolder;

TEST(DocumentsFolderMacOS, HomeDocumentsOrNothing) {
    EnvironmentGuard env;
    // Each row gives a HOME value and the folder expected from it. A rejected value yields an
    // empty string, not a partial path: "/" gives "" and not "/Documents", while "/Users/ana//"
    // loses both slashes before "/Documents" is added.
    const struct {
        const char* what;
        const char* home;  // null: HOME unset
        std::string expected;
    } cases[] = {
        {"a home", "/Users/ana", "/Users/ana/Documents"},
        {"trailing slashes", "/Users/ana//", "/Users/ana/Documents"},
        {"non-ASCII", "/Users/Jos\xc3\xa9", "/Users/Jos\xc3\xa9/Documents"},
        {"a sandboxed host's container", "/Users/ana/Library/Containers/com.example.host/Data",
         "/Users/ana/Library/Containers/com.example.host/Data/Documents"},
        {"the root", "/", ""},
        {"relative", "Users/ana", ""},
        {"dot-dot", "/Users/../etc", ""},
        {"a control character", "/Users/a\nb", ""},
        {"empty", "", ""},
        {"unset", nullptr, ""},
    };
    for (const auto& c : cases) {
        // Unset and empty are separate cases: a null row removes HOME, while "" leaves it defined
        // with no text.
        if (c.home)
            env.Set("HOME", c.home);
        else
            env.Unset("HOME");
        EXPECT_EQ(platform::SystemDocumentsFolder(), c.expected) << c.what;
    }
}

TEST(DocumentsFolderMacOS, XdgSettingsDoNotMoveIt) {
    EnvironmentGuard env;
    TempFolder home;
    env.Set("HOME", home.Path());
    std::filesystem::create_directories(home / ".config");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the lookup below. $HOME is written literally, since C++ does not expand it.
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    env.Set("XDG_DOCUMENTS_DIR", "/srv/docs");
    EXPECT_EQ(platform::SystemDocumentsFolder(), home / "Documents");
}

class PerfMarkerMacOS : public ::testing::Test {
protected:
    void SetUp() override {
        instrumentation::forgetPerfSwitch();
        env.Set("HOME", home.Path());
        // The folder exists but holds no marker, so a test starts with the log off until it adds
        // one or sets the variable.
        std::filesystem::create_directories(home / "Documents/QorFX");
    }
    void TearDown() override { instrumentation::forgetPerfSwitch(); }
    // Takes one independent reading: the result is copied before the state is forgotten, so a test
    // can change files or variables and call this again without seeing the earlier answer.
    static instrumentation::PerfSwitch Scan() {
        instrumentation::perfRescanIfDue(1e6);
        const instrumentation::PerfSwitch s = instrumentation::perfSwitch();
        instrumentation::forgetPerfSwitch();
        return s;
    }
    EnvironmentGuard env;
    TempFolder home;
};

TEST_F(PerfMarkerMacOS, TheMarkerInDocumentsQorFXSwitchesTheLogOnThere) {
    EXPECT_FALSE(Scan().perfOn);
    instrtest::Touch(home / "Documents/QorFX/perf_on");
    const auto s = Scan();
    EXPECT_TRUE(s.perfOn);
    // The log folder is expected with a trailing slash, unlike the result of
    // SystemDocumentsFolder.
    EXPECT_EQ(s.perfDir, home / "Documents/QorFX/");
}

TEST_F(PerfMarkerMacOS, AMarkerInTheXdgDocumentsFolderIsNotLookedFor) {
    std::filesystem::create_directories(home / "Dokumente/QorFX");
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    instrtest::Touch(home / "Dokumente/QorFX/perf_on");
    // Documents/QorFX from SetUp is still empty, so only the marker under Dokumente could turn
    // this on.
    EXPECT_FALSE(Scan().perfOn);
}

TEST_F(PerfMarkerMacOS, TheVariableAloneLogsToDocumentsQorFXOrTheWorkingFolder) {
    env.Set("FX_PERF", "1");
    auto s = Scan();
    EXPECT_TRUE(s.perfOn);
    EXPECT_EQ(s.perfDir, home / "Documents/QorFX/");
    // No usable home and none of the other variables: no folder, so the working folder.
    env.Set("HOME", "relative/home");
    // The earlier result is a copy, so the new HOME shows only after another scan.
    s = Scan();
    EXPECT_TRUE(s.perfOn);
    EXPECT_EQ(s.perfDir, "");
}

}  // namespace
