// Lines of GLSL that more than one debris program needs word for word.
//
// The piece's projection and reach decide which pixels a piece can touch: the binning pass
// lists a piece for a tile by them and the bounds pass of the layered render builds its
// polygon from them, while the faithful render (and every program cut from it) draws the
// piece with the same lines in its own loop. A bound that used a formula differing in any
// operation from the one the piece is drawn with could leave out pixels the piece covers;
// so the binning and bounds texts take the lines from here, and a test holds the faithful
// text to them.
#pragma once

#include <string>

namespace debris {

// Stands on a line of its own where a program wants the projection.
inline constexpr const char kPieceProjectionMarker[] = "PIECE_PROJECTION";

// The projection and reach of one piece, one statement per line, without indentation. It
// reads `pos` (s0.xy), `z` (s3.x), `s0`, `s2`, `ctr` (the frame's centre in P space),
// `aspect`, `lastDt` and the material's mStretch, mExpand and mFlutA; it declares persp,
// cp, vP, spd, sz0 and ext.
extern const char kPieceProjection[];

// `text` with the marker's line replaced by the projection, each line indented as the
// marker is; empty when the text has no marker.
std::string WithPieceProjection(const std::string& text);

}  // namespace debris
