/*
 * Lends RGBA8 render targets to slots, so that slots asking for the same size in the same GL
 * context share one reference-counted entry.
 */
#include "framework/shared_target_pool.h"

#include "platform/gl_api.h"

#include <algorithm>
#include <vector>

namespace framework {
namespace {

// Never destroyed, so a release during static destruction still finds a valid list.
std::vector<SharedTarget*>& Pool() {
    static std::vector<SharedTarget*>* pool = new std::vector<SharedTarget*>();  // lives as long as the process
    return *pool;
}

bool Matches(const SharedTarget* e, const void* context, int width, int height) {
    return e && e->context == context && e->width == width && e->height == height &&
           e->format == GL_RGBA8 && e->target.GetGLID() != 0;
}

}  // namespace

// Two slots asking for 1920x1080 share one entry with 2 references; if one then asks for 1280x720,
// the count drops to 1 and another entry is looked up or made. On failure the slot is left null,
// its former target already given up.
bool acquireSharedTarget(SharedTargetSlot& slot, int width, int height) {
    const void* context = platform::CurrentGLContext();
    if (Matches(slot, context, width, height)) return true;
    releaseSharedTarget(slot);
    for (SharedTarget* e : Pool()) {
        if (Matches(e, context, width, height)) {
            ++e->references;
            slot = e;
            return true;
        }
    }
    auto* entry = new SharedTarget();
    entry->context = context;
    entry->width = width;
    entry->height = height;
    entry->references = 1;
    // The size is checked before the casts, which would turn a negative side into a huge unsigned
    // one.
    if (width <= 0 || height <= 0 || !entry->target.Initialise(GLuint(width), GLuint(height), GL_RGBA8)) {
        entry->target.Release();
        delete entry;
        return false;
    }
    Pool().push_back(entry);
    slot = entry;
    return true;
}

void releaseSharedTarget(SharedTargetSlot& slot) {
    SharedTarget* entry = slot;
    slot = nullptr;
    if (!entry) return;
    if (--entry->references >= 1) return;
    auto& pool = Pool();
    pool.erase(std::remove(pool.begin(), pool.end(), entry), pool.end());
    entry->target.Release();
    delete entry;
}

std::size_t SharedTargetPoolSize() { return Pool().size(); }

}  // namespace framework
