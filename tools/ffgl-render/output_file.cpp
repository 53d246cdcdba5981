#include "tools/ffgl-render/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ffglrender {

std::string TemporaryNameFor(const std::string& finalPath) {
    const size_t slash = finalPath.find_last_of('/');
    const size_t dot = finalPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? finalPath.substr(0, dot) : finalPath;
    const std::string extension = hasExtension ? finalPath.substr(dot) : std::string();
    return stem + ".partial-" + std::to_string(getpid()) + extension;
}

bool CommitFile(const std::string& temporaryPath, const std::string& finalPath, std::string* error) {
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        if (error) *error = "cannot write '" + finalPath + "': " + std::strerror(errno);
        std::remove(temporaryPath.c_str());
        return false;
    }
    return true;
}

void DiscardFile(const std::string& temporaryPath) { std::remove(temporaryPath.c_str()); }

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace ffglrender

#include <fcntl.h>

namespace ffglrender {

bool CheckWritable(const std::string& finalPath, std::string* error) {
    struct stat st;
    if (stat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "cannot write '" + finalPath + "': it is a folder";
        return false;
    }
    const std::string probe = TemporaryNameFor(finalPath);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write '" + finalPath + "': " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace ffglrender
