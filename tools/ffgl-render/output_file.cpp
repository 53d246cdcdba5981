/*
 * Lets a job write under a temporary name and then either move the file into place or delete it.
 * CheckWritable belongs before the work and tries out the same temporary name; CommitFile or
 * DiscardFile ends it.
 */
#include "tools/ffgl-render/output_file.h"

#include "platform/file_system.h"

#include <sys/stat.h>

#include <cstdio>

namespace ffglrender {

std::string TemporaryNameFor(const std::string& finalPath) {
    const size_t slash = finalPath.find_last_of(platform::kPathSeparators);
    const size_t dot = finalPath.find_last_of('.');
    // A dot inside a folder name, or one that starts the file name after a slash, begins no
    // extension. For process 42, "out/clip.mp4" becomes "out/clip.partial-42.mp4", while
    // "dir.v2/clip" becomes "dir.v2/clip.partial-42".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? finalPath.substr(0, dot) : finalPath;
    const std::string extension = hasExtension ? finalPath.substr(dot) : std::string();
    return stem + ".partial-" + std::to_string(platform::ProcessId()) + extension;
}

bool CommitFile(const std::string& temporaryPath, const std::string& finalPath, std::string* error) {
    std::string reason;
    if (!platform::MoveReplacing(temporaryPath, finalPath, &reason)) {
        if (error) *error = "cannot write '" + finalPath + "': " + reason;
        std::remove(temporaryPath.c_str());
        return false;
    }
    return true;
}

void DiscardFile(const std::string& temporaryPath) { std::remove(temporaryPath.c_str()); }

bool SameFile(const std::string& a, const std::string& b) { return platform::SameFile(a, b); }

bool CheckWritable(const std::string& finalPath, std::string* error) {
    struct stat st;
    // A probe next to a folder could succeed although a file cannot take the folder's name, so
    // this is tested first.
    if (stat(finalPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "cannot write '" + finalPath + "': it is a folder";
        return false;
    }
    // Probing the temporary name leaves an existing output file untouched.
    const std::string probe = TemporaryNameFor(finalPath);
    std::string reason;
    if (!platform::CreateNewFile(probe, &reason)) {
        *error = "cannot write '" + finalPath + "': " + reason;
        return false;
    }
    std::remove(probe.c_str());
    return true;
}

}  // namespace ffglrender
