/*
 * Inserts a fence after the commands issued so far, flushes, and blocks until the fence signals or
 * the time limit runs out. The three fence functions are looked up once, on the first call, and a
 * missing one makes the wait report false.
 */
#include "tests/support/gpu_wait.h"

#include <EGL/egl.h>

#include <cstdint>

namespace testsupport {
namespace {

// The fence entry points are not among the ones the plugin loads, so they are fetched here.
using Sync = struct FxSync*;
using FenceSyncFn = Sync (*)(unsigned condition, unsigned flags);
using ClientWaitSyncFn = unsigned (*)(Sync sync, unsigned flags, uint64_t timeoutNs);
using DeleteSyncFn = void (*)(Sync sync);

constexpr unsigned kSyncGpuCommandsComplete = 0x9117;
constexpr unsigned kSyncFlushCommandsBit = 0x1;
constexpr unsigned kAlreadySignaled = 0x911A;
constexpr unsigned kConditionSatisfied = 0x911C;

struct FenceFunctions {
    FenceSyncFn fence = reinterpret_cast<FenceSyncFn>(eglGetProcAddress("glFenceSync"));
    ClientWaitSyncFn wait = reinterpret_cast<ClientWaitSyncFn>(eglGetProcAddress("glClientWaitSync"));
    DeleteSyncFn remove = reinterpret_cast<DeleteSyncFn>(eglGetProcAddress("glDeleteSync"));
    bool Loaded() const { return fence && wait && remove; }
};

}  // namespace

bool WaitForGpu(double seconds) {
    static const FenceFunctions gl;
    if (!gl.Loaded() || seconds < 0.0) return false;
    Sync sync = gl.fence(kSyncGpuCommandsComplete, 0);
    if (!sync) return false;
    // The limit goes to GL in nanoseconds, so 0.5 seconds becomes 500000000.
    const auto timeoutNs = static_cast<uint64_t>(seconds * 1e9);
    // Without the flush bit the fence could stay queued on this side and the wait would only time
    // out.
    const unsigned status = gl.wait(sync, kSyncFlushCommandsBit, timeoutNs);
    gl.remove(sync);
    return status == kAlreadySignaled || status == kConditionSatisfied;
}

}  // namespace testsupport
