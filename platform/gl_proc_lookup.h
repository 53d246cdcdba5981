// The platform side of GL loading: one lookup of a GL function by name.
#pragma once

namespace platform {

using GLProc = void (*)();

// Address of the named GL function for the current context, or null. Core functions of
// every GL version are found, 1.1 ones included.
GLProc LookupGLProc(const char* name);

}  // namespace platform
