// A material row as GLSL text: the render programs that draw one row take its constants
// as compile-time values, so that a shape's branches that the row never takes are gone
// from the program (a GPU that runs shaders in lock-step pays for every branch a uniform
// could take).
#pragma once

#include "debris/material_table.h"

#include <string>

namespace debris {

// The uniform declarations of the row's render constants in the render shader's text, in
// its order; programs built from that text replace them with MaterialConstants.
extern const char kMaterialUniforms[];

// "const float mLife = …;" and so on for every render constant of the row, and
// "const int mShape = …;"; each float literal reads back as exactly the row's value.
std::string MaterialConstants(const MaterialRow& row);

}  // namespace debris
