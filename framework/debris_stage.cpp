// The debris side of the frame pipeline: the set-up in the render call of every frame
// with the debris switched on, and the step after the main pass.
#include "framework/fx_base.h"

#include "ffgl/parallel_compile.h"

bool FXBase::prepareDebris(int width, int height, int materialRow) {
    // The simulation starts on the first frame that has every program. Where frames must
    // not depend on the compile speed (reproducible renders) that is the frame that first
    // asks, as with a compile in the frame.
    ffglex::ScopedWaitForPrograms wait(ffglex::FramesWaitForPrograms());
    return debris.Prepare(width, height, materialRow);
}

bool FXBase::RunDebrisStage(int materialRow, float amount) {
    debris::StepInputs in;
    in.row = materialRow;
    in.frameDt = frameDt;
    in.amount = amount;
    in.inertia = ParamOr("Inertia", 1.f);
    in.collide = ParamOr("Collide", 1.f);
    in.ground = ParamOr("Ground", 1.f);
    in.maskField = maskField.Texture();
    in.physField = physicsField.Texture();
    in.motionField = motionFieldEnabled ? motionField.Texture() : 0;
    in.hostViewport = hostViewport;
    return debris.Step(quad, in);
}
