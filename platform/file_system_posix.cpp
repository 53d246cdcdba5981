/*
 * Wraps POSIX calls; on failure the text of errno is copied out at once, if the caller passed a
 * string for it.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

const char* const kPathSeparators = "/";

int ProcessId() { return int(getpid()); }

bool MoveReplacing(const std::string& from, const std::string& to, std::string* error) {
    // rename() replaces atomically within one file system, but fails with EXDEV across two.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    if (error) *error = std::strerror(errno);
    return false;
}

bool CreateNewFile(const std::string& path, std::string* error) {
    // O_EXCL makes an existing name fail with EEXIST, so of two processes racing for it only one
    // succeeds.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void SetEnvironmentValue(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

}  // namespace platform
