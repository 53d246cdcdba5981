#include "platform/readable_memory.h"

#include <cstdint>

// Linux probes through raw system calls; other POSIX systems (macOS) through plain write
// and read. The tests build the plain form on Linux too, with FX_PORTABLE_PAGE_PROBE.
#if !defined(_WIN32) && defined(__linux__) && !defined(FX_PORTABLE_PAGE_PROBE)
#define FX_RAW_PAGE_PROBE 1
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#if defined(FX_RAW_PAGE_PROBE)
#include <sys/syscall.h>
#endif
#endif

namespace platform {
namespace {

bool PlausibleRange(std::uintptr_t start, std::size_t size) {
    return start >= 0x10000 && size != 0 && start + size > start;
}

#if defined(_WIN32)

bool RangeHasProtection(std::uintptr_t start, std::size_t size, DWORD allowed) {
    std::uintptr_t p = start;
    const std::uintptr_t end = start + size;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<const void*>(p), &info, sizeof(info)) == 0) return false;
        if (info.State != MEM_COMMIT) return false;
        if (!(info.Protect & allowed) || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
        p = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

const DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
const DWORD kReadable = PAGE_READONLY | PAGE_EXECUTE_READ | kWritable;

#else

// The kernel checks page protections when it copies between a pipe and our memory, and
// answers EFAULT instead of faulting: a byte written from an address proves it readable,
// a byte read back into the same address proves it writable and leaves it unchanged.
// Mapped-but-inaccessible pages (PROT_NONE guards, read-only data) fail these probes,
// where a test of the mapping alone would accept them. On Linux, raw system calls keep
// sanitizer interceptors from judging addresses the probe exists to reject; macOS offers
// no supported raw system call, and its write and read answer EFAULT the same way. The
// pipe does not block in either direction, so a probe that fails half-way leaves no
// reader or writer waiting.
class PageProbe {
public:
    static PageProbe& Instance() {
        static PageProbe probe;
        return probe;
    }

    bool Usable() const { return fds_[0] >= 0; }

    // Probes one byte in every page of the range; the pipe is empty before and after.
    bool Check(std::uintptr_t start, std::size_t size, bool write) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uintptr_t page = PageSize();
        const std::uintptr_t last = start + size - 1;
        for (std::uintptr_t p = start;;) {
            if (!ProbeByte(reinterpret_cast<char*>(p), write)) return false;
            const std::uintptr_t next = (p & ~(page - 1)) + page;
            if (next <= p || next > last) break;
            p = next;
        }
        return ProbeByte(reinterpret_cast<char*>(last), write);
    }

private:
    PageProbe() {
#if defined(FX_RAW_PAGE_PROBE)
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
#else
        // No pipe2 here: the flags are set one end at a time, and a pipe that refuses them
        // is not used, since a blocking probe could hang the host.
        if (pipe(fds_) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        for (int fd : fds_) {
            const int status = fcntl(fd, F_GETFL);
            if (status < 0 || fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
                close(fds_[0]);
                close(fds_[1]);
                fds_[0] = fds_[1] = -1;
                return;
            }
        }
#endif
    }

    static std::uintptr_t PageSize() {
        static const std::uintptr_t page = [] {
            const long size = sysconf(_SC_PAGESIZE);
            return size > 0 ? std::uintptr_t(size) : std::uintptr_t(4096);
        }();
        return page;
    }

    bool ProbeByte(char* address, bool write) {
        if (RawWrite(address) != 1) return false;
        if (!write) return Drain();
        if (RawRead(address) == 1) return true;
        Drain();
        return false;
    }

    long RawWrite(const char* from) {
        long n;
#if defined(FX_RAW_PAGE_PROBE)
        do n = syscall(SYS_write, fds_[1], from, 1); while (n < 0 && errno == EINTR);
#else
        do n = long(write(fds_[1], from, 1)); while (n < 0 && errno == EINTR);
#endif
        return n;
    }

    long RawRead(char* into) {
        long n;
#if defined(FX_RAW_PAGE_PROBE)
        do n = syscall(SYS_read, fds_[0], into, 1); while (n < 0 && errno == EINTR);
#else
        do n = long(read(fds_[0], into, 1)); while (n < 0 && errno == EINTR);
#endif
        return n;
    }

    bool Drain() {
        char scratch;
        return RawRead(&scratch) == 1;
    }

    int fds_[2] = {-1, -1};
    std::mutex mutex_;
};

// Fallback when no pipe can be had (the process ran out of descriptors): msync answers
// ENOMEM for unmapped pages. It cannot see protections, so it is only a last resort.
bool RangeIsMapped(std::uintptr_t start, std::size_t size) {
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t last = (start + size - 1) & ~(page - 1);
    for (std::uintptr_t p = first; p <= last; p += page) {
        if (msync(reinterpret_cast<void*>(p), page, MS_ASYNC) != 0 && errno == ENOMEM) return false;
    }
    return true;
}

#endif

}  // namespace

bool IsReadableMemory(const void* address, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    if (!PlausibleRange(start, size)) return false;
#if defined(_WIN32)
    return RangeHasProtection(start, size, kReadable);
#else
    PageProbe& probe = PageProbe::Instance();
    return probe.Usable() ? probe.Check(start, size, false) : RangeIsMapped(start, size);
#endif
}

bool IsWritableMemory(void* address, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    if (!PlausibleRange(start, size)) return false;
#if defined(_WIN32)
    return RangeHasProtection(start, size, kWritable);
#else
    PageProbe& probe = PageProbe::Instance();
    return probe.Usable() ? probe.Check(start, size, true) : RangeIsMapped(start, size);
#endif
}

std::string CopyHostString(const char* text, std::size_t maxLength) {
    // Probed again wherever the string crosses into a new 4 KiB block, the smallest page
    // size of the systems we run on.
    constexpr std::uintptr_t kProbeBlock = 4096;
    std::string copy;
    for (std::size_t i = 0; i < maxLength; ++i) {
        const char* at = text + i;
        if ((i == 0 || reinterpret_cast<std::uintptr_t>(at) % kProbeBlock == 0) && !IsReadableMemory(at, 1)) break;
        if (*at == '\0') break;
        copy.push_back(*at);
    }
    return copy;
}

}  // namespace platform
