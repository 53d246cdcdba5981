// The debris of one instance: programs, the shared picture target, the state and atlas
// targets, and the per-frame step that simulates, updates the atlas and draws.
//
// Frame pipeline use, in the render call of a frame whose "Material" is not "None" and
// whose "Debris" is above 0.001:
//   Prepare(renderWidth, renderHeight, row); when true, draw the main pass into
//   PictureFramebuffer() (cleared, viewport renderWidth × renderHeight), restore the
//   host's framebuffer bindings, and call Step(). Release() at GL teardown.
// Programs are started by the first Prepare, never at GL initialisation; a compile
// failure disables the debris until Release(). A target that cannot be made only skips
// the debris for that frame.
#pragma once

#include "debris/debris_atlas_pass.h"
#include "debris/debris_fast_render.h"
#include "debris/debris_render_pass.h"
#include "debris/debris_simulation.h"
#include "debris/debris_state.h"
#include "ffgl/shared_target_pool.h"

#include <cstdint>

namespace debris {

struct StepInputs {
    int row = 0;              // material row 0 … 9
    float frameDt = 1.f / 60.f;
    float amount = 0.35f;     // "Debris"
    float inertia = 1.f;      // "Inertia" (1 when absent)
    float collide = 1.f;      // "Collide" (1 when absent)
    float ground = 1.f;       // "Ground" (1 when absent)
    GLuint maskField = 0;     // current maskField texture
    GLuint physField = 0;     // current physField texture
    GLuint motionField = 0;   // current motionField texture, 0 without motion analysis
    const GLint* hostViewport = nullptr;  // x, y, width, height
};

class DebrisSystem {
public:
    // Makes sure the programs, the shared picture target at width × height and the state
    // and atlas targets exist. True when the step may run this frame. A change of size
    // alone keeps the state and atlas: the pieces live on in uv space.
    // `row` is the material row of the frame: its render program must be built too.
    // Programs are started, never waited for: while one is still being built (with the
    // driver's parallel compilation) the answer is false and the frame goes without
    // pieces; the simulation starts on the first frame that has them all.
    bool Prepare(int width, int height, int row = 0);

    // The picture target the main pass draws into while the debris is active.
    GLuint PictureFramebuffer() const { return picture_ ? picture_->target.GetGLID() : 0; }
    GLuint PictureTexture() const { return picture_ ? picture_->target.GetTextureID() : 0; }
    const ffglex::SharedTarget* PictureTarget() const { return picture_; }

    // One debris step after the main pass: four simulation passes, the atlas, the flip,
    // then the render pass into the framebuffer bound now (the host's), at hostViewport.
    // Only after a successful Prepare in the same frame. False when nothing was drawn
    // (the picture target then still holds the frame without pieces).
    bool Step(const ffglex::FFGLScreenQuad& quad, const StepInputs& inputs);

    // Frees the programs and targets, releases the picture target, forgets the size and a
    // compile failure.
    void Release();

    bool Failed() const { return failed_; }
    // The faithful render program may still be missing: it is built when first needed.
    bool ProgramsReady() const {
        return simulation_.IsReady() && (fastRender_.IsReady() || render_.IsReady()) && atlas_.IsReady();
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    float Clock() const { return clock_; }
    std::uint32_t FrameCount() const { return frame_; }
    const StateTargets& State() const { return state_; }

    // For tests: targets to make fail, a simulation text to compile instead of the real
    // one (nullptr restores it), and the clock and counter to start from.
    StateTargets& StateForTesting() { return state_; }
    void UseSimulationTextForTesting(const char* text) { simulationText_ = text; }
    void UseRenderTextForTesting(const char* text) { renderText_ = text; }
    // For tests: draw with the pass that visits every piece per pixel, or with the binned
    // pass rather than the layered one.
    void UseFaithfulRenderForTesting(bool on) { faithfulRender_ = on; }
    void UseBinnedRenderForTesting(bool on) { fastRender_.UseBinnedOnlyForTesting(on); }
    bool BinnedRenderReady() const { return fastRender_.BinnedReady(); }
    bool LayeredRenderUsedLast() const { return fastRender_.LayeredUsedLast(); }
    void SetClockForTesting(float clock, std::uint32_t frame) {
        clock_ = clock;
        frame_ = frame;
    }

private:
    ffglex::BuildState StartPrograms(int row);

    Simulation simulation_;
    RenderPass render_;
    FastRenderPass fastRender_;  // used when it compiles; the faithful pass otherwise
    bool faithfulRender_ = false;
    AtlasPass atlas_;
    StateTargets state_;
    ffglex::SharedTargetSlot picture_ = nullptr;
    const char* simulationText_ = nullptr;
    const char* renderText_ = nullptr;

    bool failed_ = false;       // `debrisFailed`
    int width_ = 0;             // `debrisWidth`
    int height_ = 0;            // `debrisHeight`
    float clock_ = 0.f;         // `debrisClock`, seconds, wraps at 4096
    std::uint32_t frame_ = 0;   // `debrisFrame`, wraps
};

}  // namespace debris
