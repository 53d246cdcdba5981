// The platform side of the performance log: where the user's documents live, the
// environment, and the few file operations the log needs. Paths are UTF-8 everywhere
// above this layer; each platform turns them into what its file functions take (UTF-16
// on Windows, bytes on POSIX systems).
//
// Nothing here creates a folder. Folder paths returned end without a separator; callers
// join with PathSeparator().
#pragma once

#include <string>

namespace platform {

// '\\' on Windows, '/' elsewhere.
char PathSeparator();

// The user's documents folder as the system names it: the shell's personal folder on
// Windows; on Linux the XDG documents folder, or $HOME/Documents; on macOS
// $HOME/Documents. UTF-8, without a trailing separator; empty when it cannot be found or
// is not a usable base folder.
std::string SystemDocumentsFolder();

// The value of an environment variable, as UTF-8. False when the variable is absent.
bool EnvironmentValue(const char* name, std::string* value);

// Whether `path` may serve as the base of the system's documents folder: an absolute local
// path (a drive path on Windows, a path from "/" elsewhere) with no "." or ".." component
// and no control characters. SystemDocumentsFolder checks what it finds with it; the
// OneDrive, USERPROFILE and PUBLIC values are not checked (user_folders.h).
bool IsUsableBaseFolder(const std::string& path);

// Whether a file or folder exists at the UTF-8 path. Only asks for its status.
bool PathExists(const std::string& path);

// Appends `bytes` to the regular file at the UTF-8 path in one write, creating the file
// (never a folder) when it is missing. False when it cannot; nothing is reported.
bool AppendToFile(const std::string& path, const std::string& bytes);

// The local date and time, "YYYY-MM-DD HH:MM:SS"; empty when the clock cannot be read.
std::string LocalDateTime();

// UTF-8 to the wide characters of the system's file functions. Text that is not valid
// UTF-8 is read in the system's narrow code page instead; empty when neither works.
std::wstring Utf8ToWide(const std::string& text);

}  // namespace platform
