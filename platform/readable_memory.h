// Checks that a pointer a host handed us points into memory we may use, so that a raw
// number, a stale pointer or a guard page passed where a structure belongs gets FF_FAIL
// instead of a crash.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// True when every byte of [address, address + size) can be read. Small values (below
// 64 KiB) are never valid pointers; pages mapped without read access fail.
bool IsReadableMemory(const void* address, std::size_t size);

// True when every byte of [address, address + size) can be read and written: read-only
// and no-access pages fail. The probe leaves the bytes as they were.
bool IsWritableMemory(void* address, std::size_t size);

// A host's C string, copied up to its terminator, at most maxLength characters, and only
// as far as the memory stays readable: a string that runs into an unmapped page or never
// ends is cut there instead of being read until the process faults. Null and unreadable
// pointers give an empty string.
std::string CopyHostString(const char* text, std::size_t maxLength);

}  // namespace platform
