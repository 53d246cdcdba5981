/*
 * Gives a bound effect program its shared inputs, each texture on a fixed unit with the sampler
 * set to that unit's number. Host uniforms go first, so the values set here win if a name occurs
 * in both.
 */
#include "fields/effect_pass_inputs.h"

#include "fields/scoped_unit_textures.h"

namespace fields {

void BindEffectPassInputs(ffglex::FFGLShader& program, const EffectPassInputs& inputs, ScopedUnitTextures& units) {
    if (inputs.sendHostUniforms) inputs.sendHostUniforms(program);
    units.Bind(kEffectUnitInput, inputs.inputTexture);
    program.Set("inputTexture", int(kEffectUnitInput));
    program.Set("maxUV", inputs.maxUV[0], inputs.maxUV[1]);
    units.Bind(kEffectUnitMaskField, inputs.maskField);
    program.Set("maskField", int(kEffectUnitMaskField));
    program.Set("fieldTexel", inputs.fieldTexel[0], inputs.fieldTexel[1]);
    program.Set("beatClock", inputs.beatClock);
    // Without a motion field, neither its unit nor its sampler is touched here.
    if (inputs.motionField != 0) {
        units.Bind(kEffectUnitMotionField, inputs.motionField);
        program.Set("motionField", int(kEffectUnitMotionField));
    }
    units.Bind(kEffectUnitPhysField, inputs.physField);
    program.Set("physField", int(kEffectUnitPhysField));
}

}  // namespace fields
