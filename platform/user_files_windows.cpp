// User folders and log files on Windows.
//
// The documents folder comes from the shell. shell32.dll is loaded by name when the folder
// is first wanted, so the plugin DLL imports nothing beyond KERNEL32 and the C runtime.
// Paths are UTF-8 above this layer and UTF-16 for the wide-character file functions.
#include "platform/user_files.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <cwchar>
#include <vector>

namespace platform {
namespace {

// SHGetFolderPathW(window, folder id, access token, flags, path of MAX_PATH wide
// characters) -> HRESULT, 0 on success. Declared here because it is looked up at run time.
using ShGetFolderPathW = long(__stdcall*)(void* window, int folder, void* token, unsigned long flags, wchar_t* path);
constexpr int kCsidlPersonal = 5;  // the user's documents folder
constexpr int kMaxPathChars = 260;

std::string WideToUtf8(const wchar_t* text, int length) {
    if (length <= 0) return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, nullptr, nullptr);
    return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Components made of dots and spaces only are "." or ".." to Windows, which drops
// trailing dots and spaces from every component.
bool HasDotComponent(const std::string& path, size_t from) {
    size_t start = from;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        bool onlyDots = end > start, anyDot = false;
        for (size_t i = start; i < end; ++i) {
            if (path[i] == '.') anyDot = true;
            else if (path[i] != ' ') onlyDots = false;
        }
        if (onlyDots && anyDot) return true;
        start = end + 1;
    }
    return false;
}

// Characters that have no place in a folder path: controls, wildcards, stream and
// device syntax.
bool HasForbiddenCharacter(const std::string& path, size_t from) {
    for (size_t i = from; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == 0x7f || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return true;
    }
    return false;
}

bool IsDrivePath(const std::string& path) {
    const char d = path.size() >= 3 ? path[0] : 0;
    return ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[1] == ':' && IsSeparator(path[2]);
}

// \\server\share\..., which the shell may answer for a redirected documents folder; not the
// \\?\ and \\.\ device forms.
bool IsSharePath(const std::string& path) {
    return path.size() >= 5 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != '?' && path[2] != '.' &&
           !IsSeparator(path[2]);
}

HMODULE Shell32() {
    static HMODULE module = LoadLibraryA("shell32.dll");
    return module;
}

}  // namespace

char PathSeparator() { return '\\'; }

bool EnvironmentValue(const char* name, std::string* value) {
    // Read as UTF-16 so that a user name outside the ANSI code page survives.
    std::wstring wideName;
    for (const char* p = name; *p; ++p) wideName.push_back(wchar_t(static_cast<unsigned char>(*p)));
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) return false;
    std::vector<wchar_t> buffer(size_t(needed) + 1, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), DWORD(buffer.size()));
    if (length >= buffer.size()) return false;
    *value = WideToUtf8(buffer.data(), int(length));
    return true;
}

bool IsUsableBaseFolder(const std::string& path) {
    return IsDrivePath(path) && !HasForbiddenCharacter(path, 2) && !HasDotComponent(path, 3);
}

std::string SystemDocumentsFolder() {
    HMODULE shell = Shell32();
    if (!shell) return std::string();
    const auto getFolderPath =
        reinterpret_cast<ShGetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
    if (!getFolderPath) return std::string();
    wchar_t path[kMaxPathChars + 1] = {};
    if (getFolderPath(nullptr, kCsidlPersonal, nullptr, 0, path) != 0) return std::string();
    path[kMaxPathChars] = L'\0';
    std::string documents = WideToUtf8(path, int(wcslen(path)));
    while (documents.size() > 3 && IsSeparator(documents.back())) documents.pop_back();
    const bool usable = IsUsableBaseFolder(documents) ||
                        (IsSharePath(documents) && !HasForbiddenCharacter(documents, 2) && !HasDotComponent(documents, 2));
    return usable ? documents : std::string();
}

bool PathExists(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
    const std::wstring wide = Utf8ToWide(path);
    if (wide.empty()) return false;
    // Binary append: the line keeps its bare line feed.
    FILE* file = _wfopen(wide.c_str(), L"ab");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

std::string LocalDateTime() {
    __time64_t now = _time64(nullptr);
    const struct tm* local = now == -1 ? nullptr : _localtime64(&now);
    char text[32];
    if (!local || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0) return std::string();
    return text;
}

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = int(text.size());
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int chars = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (chars <= 0) {
        codePage = CP_ACP;
        flags = 0;
        chars = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
        if (chars <= 0) return std::wstring();
    }
    std::wstring wide(size_t(chars), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], chars) != chars) return std::wstring();
    return wide;
}

}  // namespace platform
