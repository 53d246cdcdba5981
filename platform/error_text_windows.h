// Windows error codes as the system's own one-line message, for error messages of ours.
#pragma once

#include <string>

namespace platform {

// The message for a GetLastError() code, without the trailing line break and full stop.
std::string WindowsErrorText(unsigned long code);

}  // namespace platform
