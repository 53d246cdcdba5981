#include "platform/file_system.h"

#include "platform/error_text_windows.h"

#include <windows.h>

#include <cstdlib>

namespace platform {
namespace {

// Volume and file index identify a file on Windows; stat() gives no inode there.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    // Zero access rights: asks only for the file's attributes, so files open elsewhere
    // for writing still answer. The backup flag lets folders be opened too.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, info) != FALSE;
    CloseHandle(file);
    return ok;
}

}  // namespace

const char* const kPathSeparators = "/\\";

int ProcessId() { return int(GetCurrentProcessId()); }

bool MoveReplacing(const std::string& from, const std::string& to, std::string* error) {
    // Plain rename() refuses to replace an existing file on Windows.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return true;
    if (error) *error = WindowsErrorText(GetLastError());
    return false;
}

bool CreateNewFile(const std::string& path, std::string* error) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) *error = WindowsErrorText(GetLastError());
        return false;
    }
    CloseHandle(file);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!FileIdentity(a, &ia) || !FileIdentity(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

void SetEnvironmentValue(const char* name, const char* value) {
    // The C runtime keeps its own copy of the environment, which getenv reads; the process
    // block is what GetEnvironmentVariable and child processes see. Set both.
    _putenv_s(name, value ? value : "");
    SetEnvironmentVariableA(name, value);
}

}  // namespace platform
