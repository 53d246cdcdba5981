// A check that a pointer a host handed us points into mapped memory, so that a raw
// number passed where a structure pointer belongs gets FF_FAIL instead of a crash.
#pragma once

#include <cstddef>

namespace platform {

// True when every byte of [address, address + size) lies in mapped, readable memory.
// Small values (below 64 KiB) are never valid pointers.
bool IsReadableMemory(const void* address, std::size_t size);

}  // namespace platform
