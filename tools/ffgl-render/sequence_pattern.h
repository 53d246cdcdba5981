// Numbered file names in the printf style that ffmpeg also uses: "frames/f_%04d.png".
#pragma once

#include <string>

namespace ffglrender {

// True when the path holds exactly one "%d" or "%0Nd" field and no other '%' use.
bool IsSequencePattern(const std::string& path);
// The pattern with the field replaced by `index`.
std::string SequencePath(const std::string& pattern, int index);

}  // namespace ffglrender
