// The user's QorFX folders on this system: where they come from, in which order, and that
// the environment's values are taken as they are.
#include "tests/instrumentation/instrumentation_test_util.h"

#include "instrumentation/user_folders.h"
#include "platform/user_files.h"

namespace {

using instrtest::EnvironmentGuard;
using instrtest::TempFolder;
using instrumentation::buildUserFolders;
using Folders = std::vector<std::string>;

TEST(UserFolders, DocumentsFirstThenOneDriveProfileAndPublic) {
    struct Case {
        const char* what;
        std::string documents, oneDrive, profile, pub;
        Folders expected;
    };
    const Case cases[] = {
        {"all four", "/home/ana/Documents", "/mnt/od", "/home/ana", "/srv/public",
         {"/home/ana/Documents/QorFX/", "/mnt/od/Documents/QorFX/", "/home/ana/Documents/QorFX/",
          "/srv/public/Documents/QorFX/"}},
        {"no documents folder", "", "", "/home/ana/", "",
         {"/home/ana/Documents/QorFX/"}},  // a trailing separator is not doubled
        {"nothing", "", "", "", "", {}},
        {"only the third", "", "", "", "/srv/public", {"/srv/public/Documents/QorFX/"}},
        {"non-ASCII names", "/home/Jos\xc3\xa9/Dokumente", "", "/home/Jos\xc3\xa9", "",
         {"/home/Jos\xc3\xa9/Dokumente/QorFX/", "/home/Jos\xc3\xa9/Documents/QorFX/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildUserFolders(c.documents, c.oneDrive, c.profile, c.pub), c.expected) << c.what;
}

// The environment belongs to the person running the host: a OneDrive, USERPROFILE or PUBLIC
// value that is not empty is used as it is, whatever its spelling; only what the log opens
// is guarded (no link followed, regular files only).
TEST(UserFolders, NonEmptyEnvironmentValuesAreTakenAsTheyAre) {
    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"relative", "od"},
        {"relative from here", "./home"},
        {"a tilde, not expanded", "~/pub"},
        {"dot-dot components", "/a/../../etc"},
        {"a dot component", "/a/./b"},
        {"dot-dot alone", ".."},
        {"control characters", "/a\nb\tc\x7f"},
        {"a network share", "\\\\server\\share"},
        {"a network share with slashes", "//server/share"},
        {"a drive path with dot-dot", "C:\\Users\\..\\ana"},
        {"a drive-relative path", "D:od"},
        {"characters Windows refuses in names", "C:\\a*b?<c>|\"d:e"},
        {"non-ASCII", "/home/Jos\xc3\xa9"},
    };
    for (const auto& c : cases) {
        const std::string folder = c.value + "/Documents/QorFX/";
        EXPECT_EQ(buildUserFolders("/d", c.value, "", ""), (Folders{"/d/QorFX/", folder})) << "OneDrive: " << c.what;
        EXPECT_EQ(buildUserFolders("/d", "", c.value, ""), (Folders{"/d/QorFX/", folder})) << "USERPROFILE: " << c.what;
        EXPECT_EQ(buildUserFolders("/d", "", "", c.value), (Folders{"/d/QorFX/", folder})) << "PUBLIC: " << c.what;
    }
}

// Every folder of every list ends in "QorFX/" and sits under the value it came from.
TEST(UserFolders, EveryListedFolderIsAQorFXFolder) {
    const std::string values[] = {"/",      "/a",     "/a/",     "//a", "/a b/c", "/a/..b",
                                  "/a/b..", "/.../x", "/x/....", "a",   "../a",   "a/"};
    for (const std::string& v : values) {
        for (const std::string& folder : buildUserFolders("", v, v, v)) {
            ASSERT_GE(folder.size(), 6u);
            EXPECT_EQ(folder.substr(folder.size() - 6), "QorFX/") << v;
            EXPECT_EQ(folder.compare(0, v.size(), v), 0) << v;
        }
    }
}

class SystemDocuments : public ::testing::Test {
protected:
    void SetUp() override { env.Set("HOME", home.Path()); }
    void WriteUserDirs(const std::string& folder, const std::string& text) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/user-dirs.dirs") << text;
    }
    TempFolder home;
    EnvironmentGuard env;
};

TEST_F(SystemDocuments, HomeDocumentsWithoutAnXdgSetting) {
    EXPECT_EQ(platform::SystemDocumentsFolder(), home / "Documents");
    env.Set("HOME", home.Path() + "/");
    EXPECT_EQ(platform::SystemDocumentsFolder(), home / "Documents");
}

TEST_F(SystemDocuments, TheXdgDocumentsFolderOfUserDirs) {
    WriteUserDirs(home / ".config",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(platform::SystemDocumentsFolder(), home / "Dokumente");

    // XDG_CONFIG_HOME names the folder of user-dirs.dirs; absolute paths are taken as they are.
    TempFolder config;
    WriteUserDirs(config.Path(), "XDG_DOCUMENTS_DIR=\"/srv/docs/ana\"\n");
    env.Set("XDG_CONFIG_HOME", config.Path());
    EXPECT_EQ(platform::SystemDocumentsFolder(), "/srv/docs/ana");
}

TEST_F(SystemDocuments, UnusableSettingsFallBack) {
    WriteUserDirs(home / ".config", "XDG_DOCUMENTS_DIR=\"relative/docs\"\n");
    EXPECT_EQ(platform::SystemDocumentsFolder(), home / "Documents");
    WriteUserDirs(home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/../../etc\"\n");
    EXPECT_EQ(platform::SystemDocumentsFolder(), "");
    env.Set("HOME", "relative");
    EXPECT_EQ(platform::SystemDocumentsFolder(), "");
    env.Unset("HOME");
    EXPECT_EQ(platform::SystemDocumentsFolder(), "");
    env.Set("XDG_DOCUMENTS_DIR", "/srv/docs");
    EXPECT_EQ(platform::SystemDocumentsFolder(), "/srv/docs");
}

TEST_F(SystemDocuments, TheListIsKeptUntilForgotten) {
    instrumentation::forgetUserFolders();
    env.Set("USERPROFILE", "/profile");
    const Folders first = instrumentation::userFolders();
    EXPECT_EQ(first, (Folders{home / "Documents/QorFX/", "/profile/Documents/QorFX/"}));
    env.Set("USERPROFILE", "/other");
    EXPECT_EQ(instrumentation::userFolders(), first);
    instrumentation::forgetUserFolders();
    EXPECT_EQ(instrumentation::userFolders()[1], "/other/Documents/QorFX/");
    instrumentation::forgetUserFolders();
}

TEST(Utf8ToWide, DecodesUtf8AndRefusesWhatIsNot) {
    EXPECT_EQ(instrumentation::utf8ToWide(""), L"");
    EXPECT_EQ(instrumentation::utf8ToWide("/home/ana/QorFX/perf.log"), L"/home/ana/QorFX/perf.log");
    EXPECT_EQ(instrumentation::utf8ToWide("Jos\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa5"), L"Jos\u00e9 \u20ac \U0001F3A5");
    // Not UTF-8 (a stray continuation byte, an overlong '/', a surrogate, a cut sequence):
    // read in the narrow code page, which in the "C" locale of this test knows no such bytes.
    for (const char* bad : {"a\x80", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"})
        EXPECT_EQ(instrumentation::utf8ToWide(bad), L"") << bad;
}

}  // namespace
