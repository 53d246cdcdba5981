// The documents folder on Linux and other XDG systems: the one named in the user's
// user-dirs.dirs (or by $XDG_DOCUMENTS_DIR), else $HOME/Documents.
#include "platform/home_folder_posix.h"
#include "platform/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr size_t kMaxConfigBytes = 64 * 1024;  // user-dirs.dirs is a few lines

// Reads a small regular file; false for anything else (a FIFO must not block the host).
bool ReadSmallFile(const std::string& path, std::string* text) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxConfigBytes;
    if (ok) {
        text->resize(size_t(st.st_size));
        size_t done = 0;
        while (done < text->size()) {
            const ssize_t n = read(fd, &(*text)[done], text->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        text->resize(done);
    }
    close(fd);
    return ok;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a shell assignment of "$HOME/..." or
// of an absolute path. The last assignment wins, as when the file is sourced.
std::string DocumentsFromUserDirs(const std::string& text, const std::string& home) {
    static const std::string kKey = "XDG_DOCUMENTS_DIR=";
    std::string found;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        size_t p = lineStart;
        while (p < lineEnd && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (text.compare(p, kKey.size(), kKey) == 0) {
            p += kKey.size();
            std::string value;
            const bool quoted = p < lineEnd && text[p] == '"';
            if (quoted) ++p;
            for (; p < lineEnd; ++p) {
                const char c = text[p];
                if (quoted && c == '"') break;
                if (!quoted && (c == ' ' || c == '\t' || c == '#')) break;
                if (c == '\\' && p + 1 < lineEnd) {
                    value.push_back(text[++p]);
                    continue;
                }
                value.push_back(c);
            }
            if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
                found = home.empty() ? std::string() : home + value.substr(5);
            } else if (!value.empty() && value[0] == '/') {
                found = value;
            }
        }
        lineStart = lineEnd + 1;
    }
    return found;
}

}  // namespace

std::string SystemDocumentsFolder() {
    const std::string home = UsableHomeFolder();

    std::string configHome;
    if (!EnvironmentValue("XDG_CONFIG_HOME", &configHome) || !IsUsableBaseFolder(configHome))
        configHome = home.empty() ? std::string() : home + "/.config";

    std::string documents;
    std::string userDirs;
    if (!configHome.empty() && ReadSmallFile(WithoutTrailingSlashes(configHome) + "/user-dirs.dirs", &userDirs))
        documents = DocumentsFromUserDirs(userDirs, home);
    if (documents.empty() && !EnvironmentValue("XDG_DOCUMENTS_DIR", &documents)) documents.clear();
    if (documents.empty() && !home.empty()) documents = home + "/Documents";

    documents = WithoutTrailingSlashes(documents);
    return IsUsableBaseFolder(documents) ? documents : std::string();
}

}  // namespace platform
