// The framework's own entry points around an effect's code. The effect's main becomes an
// ordinary function (fxMainQor in the main pass, fxUnusedMainQor in the pre and state
// variants) and one of these wrappers owns main.
//
// Every text begins and ends with a newline, except that the pre and state headers begin
// with their "#define FX_PRE 1" / "#define FX_STATE 1" line.
#pragma once

namespace shaders {

// Main pass: fxUV, fxUV0, revealField, inertiaField, fxInertiaPre.
extern const char* const kEffectHeaderFS;
// Main pass: body ride with lag (FX_GENERIC_INERTIA), fxMainQor, studio 3D (FX_MAKE_3D),
// motion reveal (FX_MOTION_REVEAL), brand overlay (FX_BRAND).
extern const char* const kMainWrapperFS;

// Pre variant: writes fxPre(uv) clamped to ±65000 so signed results pass.
extern const char* const kPreHeaderFS;
extern const char* const kPreMainFS;

// State variant: writes fxState(uv) clamped to 0..65000 so memory is never negative.
extern const char* const kStateHeaderFS;
extern const char* const kStateMainFS;

}  // namespace shaders
