/*
 * Copies the text so that a missing newline can be appended, then sends that same line to each
 * output and flushes stderr.
 */
#include "platform/debug_output.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platform {

void DebugLine(const std::string& text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line.push_back('\n');
#if defined(_WIN32)
    OutputDebugStringA(line.c_str());
#endif
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
