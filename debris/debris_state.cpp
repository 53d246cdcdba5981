/*
 * Makes, checks and frees the ten framebuffer targets as one set. Create() relies on Release() at
 * both ends: it first drops what is there, and a failure part way drops what was already made, so
 * Exist() needs no flag and reads the framebuffer names instead.
 */
#include "debris/debris_state.h"

#include "fields/pass_support.h"

namespace debris {

bool StateTargets::Create() {
    Release();
    // The test's request is taken and reset before anything is made, so it affects one Create();
    // −1 matches no i.
    const int failAt = failAt_;
    failAt_ = -1;
    ffglex::FFGLFBO* members[10];
    int n = 0;
    for (auto& pair : state_)
        for (auto& target : pair) members[n++] = &target;
    members[n++] = &atlas_[0];
    members[n++] = &atlas_[1];
    for (int i = 0; i < n; ++i) {
        // Entries 0 … 7 are the state textures (2 * 4), so i = 8 and 9 take the atlas size and
        // format.
        const bool isAtlas = i >= 2 * kStateTextures;
        const bool made = i != failAt &&
                          (isAtlas ? members[i]->Initialise(kAtlasWidth, kAtlasHeight, GL_RGBA8)
                                   : members[i]->Initialise(kPieceCount, 1, GL_RGBA32F));
        if (!made) {
            Release();
            return false;
        }
    }
    // ClearTarget keeps the viewport and framebuffer bindings as they were.
    for (int i = 0; i < n; ++i) fields::ClearTarget(*members[i]);
    return true;
}

bool StateTargets::Exist() const {
    for (const auto& pair : state_)
        for (const auto& target : pair)
            if (target.GetGLID() == 0) return false;
    return atlas_[0].GetGLID() != 0 && atlas_[1].GetGLID() != 0;
}

void StateTargets::Release() {
    for (auto& pair : state_)
        for (auto& target : pair) target.Release();
    atlas_[0].Release();
    atlas_[1].Release();
}

}  // namespace debris
