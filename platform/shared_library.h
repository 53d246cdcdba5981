// Loading a plugin library by file path and finding its exported functions: dlopen on
// POSIX systems, LoadLibrary on Windows.
#pragma once

#include <string>

namespace platform {

class SharedLibrary {
public:
    // Opens the library at `path` itself (never one of the same name found on a search
    // path); false with the system's reason in *error.
    bool Open(const std::string& path, std::string* error);
    // The exported symbol, or null.
    void* Symbol(const char* name) const;
    void Close();

    SharedLibrary() = default;
    ~SharedLibrary() { Close(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

private:
    void* handle_ = nullptr;
};

}  // namespace platform
