// User folders and log files on Linux, macOS and other POSIX systems. Paths are bytes,
// taken as UTF-8. Where the documents folder is differs: documents_folder_xdg.cpp (Linux)
// and documents_folder_macos.cpp.
#include "platform/user_files.h"

#include "platform/home_folder_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cwchar>

namespace platform {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

char PathSeparator() { return '/'; }

bool EnvironmentValue(const char* name, std::string* value) {
    const char* v = std::getenv(name);
    if (!v) return false;
    *value = v;
    return true;
}

bool IsUsableBaseFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    for (unsigned char c : path)
        if (IsControl(c)) return false;
    return true;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string UsableHomeFolder() {
    std::string home;
    if (!EnvironmentValue("HOME", &home) || !IsUsableBaseFolder(home)) return std::string();
    home = WithoutTrailingSlashes(home);
    return home == "/" ? std::string() : home;  // "$HOME/x" would otherwise read "//x"
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    // No symbolic link as the file itself, and nothing but a regular file: a FIFO or a
    // device under that name must neither block the host nor receive the line.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // One write with O_APPEND keeps lines of several writers whole.
        ssize_t n;
        do {
            n = write(fd, bytes.data(), bytes.size());
        } while (n < 0 && errno == EINTR);
        ok = n == ssize_t(bytes.size());
    }
    close(fd);
    return ok;
}

std::string LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32];
    if (now == std::time_t(-1) || !localtime_r(&now, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return std::string();
    return text;
}

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring wide;
    if (text.empty()) return wide;
    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool valid = true;
    for (size_t i = 0; i < text.size() && valid;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0, minimum = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, minimum = 0x10000;
        } else {
            valid = false;
            break;
        }
        if (extra > 0 && i + size_t(extra) >= text.size()) {
            valid = false;
            break;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) valid = false;
        if (valid) wide.push_back(wchar_t(cp));
        i += size_t(extra) + 1;
    }
    if (valid) return wide;

    // The narrow code page of POSIX systems is the locale's multibyte encoding.
    wide.assign(text.size(), L'\0');
    std::mbstate_t state{};
    const char* src = text.c_str();
    const size_t n = std::mbsrtowcs(&wide[0], &src, wide.size(), &state);
    if (n == size_t(-1) || src != nullptr) return std::wstring();
    wide.resize(n);
    return wide;
}

}  // namespace platform
