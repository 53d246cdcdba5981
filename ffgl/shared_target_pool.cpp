#include "ffgl/shared_target_pool.h"

#include "platform/gl_api.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ffglex {
namespace {

// A static object, not a heap one: when the host unloads the plugin the pool goes with
// it, and entries still held then (instances never de-instantiated) are freed with it.
// Their GL objects belong to contexts that may be gone, so nothing is released in GL.
std::vector<std::unique_ptr<SharedTarget>>& Pool() {
    static std::vector<std::unique_ptr<SharedTarget>> pool;
    return pool;
}

bool Matches(const SharedTarget* e, const void* context, int width, int height) {
    return e && e->context == context && e->width == width && e->height == height &&
           e->format == GL_RGBA8 && e->target.GetGLID() != 0;
}

}  // namespace

bool acquireSharedTarget(SharedTargetSlot& slot, int width, int height) {
    const void* context = platform::CurrentGLContext();
    if (Matches(slot, context, width, height)) return true;
    releaseSharedTarget(slot);
    for (const auto& e : Pool()) {
        if (Matches(e.get(), context, width, height)) {
            ++e->references;
            slot = e.get();
            return true;
        }
    }
    auto entry = std::make_unique<SharedTarget>();
    entry->context = context;
    entry->width = width;
    entry->height = height;
    entry->references = 1;
    if (width <= 0 || height <= 0 || !entry->target.Initialise(GLuint(width), GLuint(height), GL_RGBA8)) {
        entry->target.Release();
        return false;
    }
    SharedTarget* made = entry.get();
    Pool().push_back(std::move(entry));
    slot = made;
    return true;
}

void releaseSharedTarget(SharedTargetSlot& slot) {
    SharedTarget* entry = slot;
    slot = nullptr;
    if (!entry) return;
    if (--entry->references >= 1) return;
    entry->target.Release();
    auto& pool = Pool();
    pool.erase(std::remove_if(pool.begin(), pool.end(), [entry](const auto& e) { return e.get() == entry; }),
               pool.end());
}

std::size_t SharedTargetPoolSize() { return Pool().size(); }

}  // namespace ffglex
