#include "platform/shared_library.h"

#include "platform/error_text_windows.h"

#include <windows.h>

namespace platform {

bool SharedLibrary::Open(const std::string& path, std::string* error) {
    Close();
    // LoadLibrary searches the program's folder and the system folders for a relative
    // name before the current folder; a full path loads exactly the file given. The
    // altered search path lets the plugin find DLLs of its own next to it.
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    const std::string openPath = length > 0 && length < sizeof full ? std::string(full, length) : path;
    // No "missing DLL" message box: the failure is reported on the command line.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(openPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD code = GetLastError();
    SetErrorMode(previousMode);
    if (!module) {
        if (error) *error = WindowsErrorText(code);
        return false;
    }
    handle_ = module;
    return true;
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

void SharedLibrary::Close() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

}  // namespace platform
