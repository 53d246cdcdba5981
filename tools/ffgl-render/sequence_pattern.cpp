/*
 * Finds the one integer field in a path and lets snprintf fill it in. The test and the
 * substitution share one scan, so they agree on what a field is.
 */
#include "tools/ffgl-render/sequence_pattern.h"

#include <cctype>
#include <cstdio>

namespace ffglrender {
namespace {

// Position and length of the "%0Nd" field, or npos.
size_t FindField(const std::string& path, size_t* length) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') continue;
        size_t j = i + 1;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
        // A second '%', or one without digits and 'd' after it, rejects the whole path: "%d_%d"
        // and "100%.png" both give npos.
        if (j >= path.size() || path[j] != 'd' || found != std::string::npos) return std::string::npos;
        found = i;
        *length = j + 1 - i;
        i = j;
    }
    return found;
}

}  // namespace

bool IsSequencePattern(const std::string& path) {
    size_t length = 0;
    return FindField(path, &length) != std::string::npos;
}

std::string SequencePath(const std::string& pattern, int index) {
    size_t length = 0;
    const size_t at = FindField(pattern, &length);
    if (at == std::string::npos) return pattern;
    const std::string field = pattern.substr(at, length);
    char number[64];
    // "f_%04d.png" with index 7 becomes "f_0007.png".
    std::snprintf(number, sizeof number, field.c_str(), index);
    return pattern.substr(0, at) + number + pattern.substr(at + length);
}

}  // namespace ffglrender
