// Diagnostics towards the developer: the debugger's output and the standard error stream.
#pragma once

#include <string>

namespace platform {

// Writes one line to the platform's debug output (OutputDebugString on Windows) and to
// the standard error stream. A newline is added when the text has none.
void DebugLine(const std::string& text);

}  // namespace platform
