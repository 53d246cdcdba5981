#include "debris/debris_system.h"

#include "debris/debris_simulation_fs.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_offscreen_state.h"

#include <algorithm>
#include <cmath>

namespace debris {
namespace {

constexpr float kClockWrap = 4096.f;        // seconds
constexpr std::uint32_t kSeedPeriod = 9973;  // frames before the seed repeats
constexpr float kSeedStep = 0.61803f;
constexpr float kFallbackAspect = 1.7778f;

}  // namespace

ffglex::BuildState DebrisSystem::StartPrograms(int row) {
    using ffglex::BuildState;
    if (failed_) return BuildState::kFailed;
    const char* simText = simulationText_ ? simulationText_ : kDebrisSimulationFS;
    // Simulation, render, atlas: the order in which a failure is reported. Nothing here
    // waits for the driver: with its parallel compilation the programs build while frames
    // go on without pieces. The faithful render program is large and slow to build, so it
    // is started only when the fast passes (or this row's programs of them) cannot be built,
    // or when a test asks for it.
    const BuildState sim = simulation_.Start(simText);
    BuildState draw = BuildState::kFailed;
    if (sim != BuildState::kFailed) {
        if (!faithfulRender_) draw = fastRender_.Start(std::clamp(row, 0, kMaterialRows - 1));
        if (draw == BuildState::kFailed) draw = render_.Start(renderText_);
    }
    const BuildState atlas = draw == BuildState::kFailed ? BuildState::kFailed : atlas_.Start();
    if (atlas == BuildState::kFailed) {
        simulation_.Release();
        render_.Release();
        fastRender_.Release();
        atlas_.Release();
        failed_ = true;
        return BuildState::kFailed;
    }
    return sim == BuildState::kReady && draw == BuildState::kReady && atlas == BuildState::kReady
               ? BuildState::kReady
               : BuildState::kPending;
}

bool DebrisSystem::Prepare(int width, int height, int row) {
    if (width <= 0 || height <= 0) return false;
    if (StartPrograms(row) != ffglex::BuildState::kReady) return false;
    if (!ffglex::acquireSharedTarget(picture_, width, height)) return false;
    if (width == width_ && height == height_ && state_.Exist()) return true;
    if (!state_.Exist() && !state_.Create()) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool DebrisSystem::Step(const ffglex::FFGLScreenQuad& quad, const StepInputs& in) {
    if (!picture_ || !state_.Exist() || !ProgramsReady()) return false;
    const int rowIndex = std::clamp(in.row, 0, kMaterialRows - 1);
    const MaterialRow& row = kMaterialTable[rowIndex];

    const float aspect = height_ < 1 ? kFallbackAspect : float(width_) / float(height_);
    const float dt = in.frameDt;
    clock_ = std::fmod(clock_ + dt, kClockWrap);
    frame_ += 1u;
    const float seed = float(frame_ % kSeedPeriod) * kSeedStep + 1.f;

    SimulationInputs sim;
    sim.picture = PictureTexture();
    sim.maskField = in.maskField;
    sim.physField = in.physField;
    sim.useMotion = in.motionField != 0;
    sim.motionField = sim.useMotion ? in.motionField : in.maskField;
    sim.dt = dt;
    sim.amount = in.amount;
    sim.inertia = in.inertia;
    sim.seed = seed;
    sim.aspect = aspect;
    sim.collide = in.collide;
    sim.ground = in.ground;
    {
        // The simulation and atlas write their own targets whatever blending, scissor or
        // colour mask the host left on; the render pass below keeps the host's state.
        ffglex::ScopedOffscreenState offscreenState;
        simulation_.Run(quad, state_, sim, row);
        atlas_.Run(quad, state_, PictureTexture(), aspect);
    }
    state_.Flip();

    if (in.hostViewport) ffglex::SetViewport(in.hostViewport[0], in.hostViewport[1], in.hostViewport[2], in.hostViewport[3]);
    RenderInputs draw;
    draw.picture = PictureTexture();
    draw.atlas = state_.AtlasTexture();
    for (int k = 0; k < kStateTextures; ++k) draw.state[k] = state_.StateTexture(k);
    draw.aspect = aspect;
    draw.ptime = clock_;
    draw.lastDt = dt;
    if (!faithfulRender_ && fastRender_.Run(quad, draw, rowIndex, in.hostViewport)) return true;
    // The fast passes could not draw (their targets could not be made): the faithful pass
    // draws, once it is built; it is never waited for inside a frame.
    const ffglex::BuildState faithful = render_.Start(renderText_);
    if (faithful == ffglex::BuildState::kFailed) {
        // Nothing can draw the pieces: the debris stays off until release, as after any
        // failure to build its programs.
        failed_ = true;
        return false;
    }
    if (faithful == ffglex::BuildState::kPending) return false;
    render_.Run(quad, draw, row, in.hostViewport);
    return true;
}

void DebrisSystem::Release() {
    simulation_.Release();
    render_.Release();
    fastRender_.Release();
    atlas_.Release();
    state_.Release();
    ffglex::releaseSharedTarget(picture_);
    width_ = height_ = 0;
    failed_ = false;
}

}  // namespace debris
