// The common prelude: the vocabulary every composed effect shader shares (framework
// inputs and their accessors, coordinate spaces, hashes and noise, input and mask access,
// colour guards, the studio 3D functions, the HUD overlay and the inert brand kit).
//
// The prelude is assembled from pieces whose order is part of its contract (later
// functions call earlier ones):
//   kCommonCoreFS   uniforms, accessors, constants, hashes, noise, luma .. field
//   kVolume3DFS     vol3D, vol3DPM                        (shaders/studio_3d.h)
//   kCommonTailFS   fieldGrad .. over, "end common" line, bodyVelP, inertiaP
//   kStudio3DFS     rimTube3, make3DPM                    (shaders/studio_3d.h)
//   kHudOverFS      hudOver
//   kBrandKitFS     brand kit declarations                (shaders/brand_kit.h)
// The core and tail read the parameter uniforms Scope, Mask_Source, Luma_Key and Inertia,
// and rely on the safe-math wrappers being declared ahead of them.
#pragma once

#include <string>

namespace shaders {

extern const char* const kCommonCoreFS;
extern const char* const kCommonTailFS;
extern const char* const kHudOverFS;

// The whole prelude, joined once; begins and ends with a newline.
const std::string& CommonPrelude();

}  // namespace shaders
