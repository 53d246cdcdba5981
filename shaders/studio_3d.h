// Studio 3D shading: GLSL that turns a flat result into a lit relief built from the
// analysis fields (the blurred mask as an inflated body height, image luma as fine relief).
// Both pieces live inside the common prelude (see shaders/common_prelude.h for where):
//   kVolume3DFS  a body-slope helper, vol3D and vol3DPM (single light, flat input unchanged)
//   kStudio3DFS  rimTube3 and make3DPM (three lights, edge tube, drop shadow)
#pragma once

namespace shaders {

extern const char* const kVolume3DFS;
extern const char* const kStudio3DFS;

}  // namespace shaders
