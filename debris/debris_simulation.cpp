/*
 * Advances the debris state by drawing one quad into each state target with the simulation
 * program. Run returns without drawing unless the program is ready and the targets exist. It sends
 * the inputs and the material row once, then changes only stage and the bound target between
 * draws. It reads through StateTexture and writes through StateFramebufferOther, so no draw
 * samples the texture it is writing.
 */
#include "debris/debris_simulation.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"

namespace debris {

bool Simulation::Compile(const char* fragmentText) {
    return fields::CompilePassProgram(
        program_, fragmentText,
        {"fxTex", "s0Tex", "s1Tex", "s2Tex", "physTex", "fieldTex", "motionTex", "s3Tex", "useMotion", "dt",
         "amount", "inertia", "seed", "stage", "aspect", "mG", "mTau", "mInherit", "mPop", "mSpin", "mLife",
         "mSizeMin", "mSizeMax", "mSpawn", "mDrip", "mTurb", "mSizeBy", "mRest", "mFric", "mCollide", "mFloor"});
}

ffglex::BuildState Simulation::Start(const char* fragmentText) {
    bool failed = false;
    return fields::StartPassProgram(program_, fragmentText, failed);
}

void Simulation::Run(const ffglex::FFGLScreenQuad& quad, const StateTargets& state, const SimulationInputs& in,
                     const MaterialRow& row) {
    if (!IsReady() || !state.Exist()) return;
    ffglex::ScopedViewport keepViewport;
    ffglex::ScopedShaderBinding bindProgram(program_.GetGLID());
    // Units in sampler order: fxTex 0, s0Tex 1, s1Tex 2, s2Tex 3, physTex 4, fieldTex 5,
    // motionTex 6, s3Tex 7.
    const GLuint motion = in.useMotion ? in.motionField : in.maskField;
    // Without a motion field the mask field fills motionTex's unit; the shader then takes 1.0 as
    // the motion and ignores the sample.
    fields::ScopedPassTextures textures{in.picture,   state.StateTexture(0), state.StateTexture(1),
                                        state.StateTexture(2), in.physField, in.maskField,
                                        motion,       state.StateTexture(3)};
    const char* samplers[] = {"fxTex", "s0Tex", "s1Tex", "s2Tex", "physTex", "fieldTex", "motionTex", "s3Tex"};
    for (int unit = 0; unit < 8; ++unit) program_.Set(samplers[unit], unit);

    // The shader tests this against 0.5, so the flag travels as a float.
    program_.Set("useMotion", in.useMotion ? 1.f : 0.f);
    program_.Set("dt", in.dt);
    program_.Set("amount", in.amount);
    program_.Set("inertia", in.inertia);
    program_.Set("seed", in.seed);
    program_.Set("aspect", in.aspect);
    program_.Set("mG", row.mG);
    program_.Set("mTau", row.mTau);
    program_.Set("mInherit", row.mInherit);
    program_.Set("mPop", row.mPop);
    program_.Set("mSpin", row.mSpin);
    program_.Set("mLife", row.mLife);
    program_.Set("mSizeMin", row.mSizeMin);
    program_.Set("mSizeMax", row.mSizeMax);
    program_.Set("mSpawn", row.mSpawn);
    program_.Set("mDrip", row.mDrip);
    program_.Set("mTurb", row.mTurb);
    program_.Set("mSizeBy", row.mSizeBy);
    program_.Set("mRest", row.mRest);
    program_.Set("mFric", row.mFric);
    // The shader also tests this product before the floor and the side walls, so a zero in either
    // factor turns those off together with the body collision.
    program_.Set("mCollide", row.mCollide * in.collide);
    program_.Set("mFloor", in.ground);

    for (int stage = 0; stage < kStateTextures; ++stage) {
        ffglex::ScopedFBOBinding bindTarget(state.StateFramebufferOther(stage));
        // One pixel per piece: the shader takes the fragment's column as the piece index.
        ffglex::SetViewport(0, 0, kPieceCount, 1);
        program_.Set("stage", float(stage));
        quad.Draw();
    }
}

}  // namespace debris
