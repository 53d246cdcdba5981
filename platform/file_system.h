// The few file and process operations whose system calls differ between POSIX systems and
// Windows.
#pragma once

#include <string>

namespace platform {

// Characters that end a folder name in a path: '/' everywhere, '\' as well on Windows.
extern const char* const kPathSeparators;

// Id of this process, for names of temporary files that no other process picks.
int ProcessId();

// Sets (value non-null) or removes (value null) a variable of this process's environment,
// where libraries loaded afterwards find it.
void SetEnvironmentValue(const char* name, const char* value);

// Renames `from` to `to`, replacing a file already there. False with the reason in *error.
bool MoveReplacing(const std::string& from, const std::string& to, std::string* error);

// Creates `path`, which must not exist yet, and closes it again. False with the reason.
bool CreateNewFile(const std::string& path, std::string* error);

// True when both paths name the same existing file (also through links or "./").
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform
