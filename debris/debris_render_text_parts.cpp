#include "debris/debris_render_text_parts.h"

namespace debris {

// Nearer pieces are bigger and further from the frame centre; the reach is a disc around
// the projected centre that holds the piece stretched by its speed, grown, fluttering and
// blurred over one frame.
const char kPieceProjection[] =
    "float persp = DCAM / max(DCAM + z, 0.35);\n"
    "vec2 cp = ctr + (vec2(pos.x * aspect, pos.y) - ctr) * persp;\n"
    "vec2 vP = vec2(s0.z * aspect, s0.w) * persp;\n"
    "float spd = length(vP);\n"
    "float sz0 = s2.x * persp;\n"
    "float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;\n";

std::string WithPieceProjection(const std::string& text) {
    const std::size_t marker = text.find(kPieceProjectionMarker);
    if (marker == std::string::npos) return std::string();
    const std::size_t lineStart = text.rfind('\n', marker) == std::string::npos ? 0 : text.rfind('\n', marker) + 1;
    const std::string indent = text.substr(lineStart, marker - lineStart);
    if (indent.find_first_not_of(' ') != std::string::npos) return std::string();  // not on a line of its own
    std::string lines;
    const std::string projection = kPieceProjection;
    for (std::size_t at = 0; at < projection.size();) {
        const std::size_t end = projection.find('\n', at);
        lines += indent + projection.substr(at, end + 1 - at);
        at = end + 1;
    }
    std::size_t lineEnd = text.find('\n', marker);
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    return text.substr(0, lineStart) + lines + text.substr(lineEnd);
}

}  // namespace debris
