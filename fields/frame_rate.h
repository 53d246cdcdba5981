// Per-frame weights that keep fading and smoothing at the same speed per second at any
// frame rate: a factor meant per 1/60 s is raised to the power 60 × frameDt.
#pragma once

#include <algorithm>
#include <cmath>

namespace fields {

// `base` per 1/60 s turned into the factor for one frame of `frameDt` seconds. The power is
// taken in double precision; a base at or below 0 gives 0.
inline float PerFrameFactor(double base, double frameDt) {
    if (base <= 0.0) return 0.0f;
    return float(std::pow(base, 60.0 * frameDt));
}

// Trail decay from the Motion_Decay value: clamp(md, 0, 0.999) per 1/60 s. The cap keeps
// every trail fading even when the host sends 1 or more.
inline float MotionDecayFactor(float motionDecay, float frameDt) {
    return PerFrameFactor(std::clamp(double(motionDecay), 0.0, 0.999), frameDt);
}

// Share of the old value the edge smoothing keeps per frame: (0.9 · Edge_Smooth)^(60·frameDt)
// in double precision, with Edge_Smooth taken into 0 … 1 first. Hosts store values
// outside the range; below it the power has no real value, above it the old value would
// weigh more than 1 and edges would never settle.
inline double EdgeSmoothKeep(float edgeSmooth, float frameDt) {
    const double es = edgeSmooth > 0.0f ? std::min(double(edgeSmooth), 1.0) : 0.0;
    return es > 0.0 ? std::pow(0.9 * es, 60.0 * double(frameDt)) : 0.0;
}

// Weight of the new value in the edge stabilisation: 1 − the share kept.
// Even Edge_Smooth 1 keeps only 90 % of the old alpha per 1/60 s, so edges never freeze.
inline float EdgeStabilisationAmin(float edgeSmooth, float frameDt) {
    return float(1.0 - EdgeSmoothKeep(edgeSmooth, frameDt));
}

// Weight of the new value in the mask-field smoothing: as the edge stabilisation, but no
// smoothing at all (1) when Edge_Smooth is off.
inline float MaskSmoothAmin(float edgeSmooth, float frameDt) {
    return edgeSmooth > 0.001f ? EdgeStabilisationAmin(edgeSmooth, frameDt) : 1.0f;
}

}  // namespace fields
