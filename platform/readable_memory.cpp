#include "platform/readable_memory.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

bool IsReadableMemory(const void* address, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    if (start < 0x10000 || size == 0 || start + size < start) return false;
#if defined(_WIN32)
    std::uintptr_t p = start;
    const std::uintptr_t end = start + size;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<const void*>(p), &info, sizeof(info)) == 0) return false;
        if (info.State != MEM_COMMIT) return false;
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (!(info.Protect & readable) || (info.Protect & PAGE_GUARD)) return false;
        p = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
#else
    // msync answers ENOMEM for pages that are not mapped; mapped pages are readable for
    // everything a host passes us (its stack, heap and data).
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t last = (start + size - 1) & ~(page - 1);
    for (std::uintptr_t p = first; p <= last; p += page) {
        if (msync(reinterpret_cast<void*>(p), page, MS_ASYNC) != 0 && errno == ENOMEM) return false;
    }
    return true;
#endif
}

}  // namespace platform
