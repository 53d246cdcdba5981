// The programs of the layered debris render, cut from the faithful render text so that a
// piece is shaped, lit and layered by the very same lines:
//
// - bounds: one octagon per piece around the pixels it can cover (debris_piece_bound_fs.h);
// - corners: the corners of those polygons in clip space, once per frame;
// - piece: the vertex shader places each living piece's polygon; the fragment shader is
//   the faithful pass's per-pixel set-up and its loop body for that one piece (without the
//   contact shadow), and writes the piece's contribution to the front, back and glow
//   layers;
// - shadow: one quad per piece over the floor strip; the fragment shader is the start of
//   the loop body with its contact shadow, written as the piece's shadow at the pixel;
// - composite: the picture and the layers through the faithful pass's last steps.
//
// The layers take the loop's running values: the front and back layers blend each piece
// with premultiplied "over" in index order (as the loop stacks them), the glow layers add
// (their alpha output is 0), the shadow strip keeps the maximum.
#pragma once

#include "debris/debris_layer_targets.h"
#include "debris/material_table.h"

#include <string>

namespace debris {

// The layers a material draws into: pieces that are fully emissive (light, spark) add to
// the glow only, pieces that are not emissive never add to it.
LayerSet LayersOf(const MaterialRow& row);

// Empty strings when the faithful text no longer has the lines the programs are cut at.
std::string BoundsFragmentText(const MaterialRow& row);
std::string CornersFragmentText();
std::string PieceVertexText();
std::string PieceFragmentText(const MaterialRow& row);
std::string ShadowVertexText();
std::string ShadowFragmentText();
// `floorStrip`: the rows drawn may reach into the floor shadow's strip (the others read no
// shadow: it is 0 there).
std::string CompositeFragmentText(LayerSet layers, bool floorStrip);

}  // namespace debris
