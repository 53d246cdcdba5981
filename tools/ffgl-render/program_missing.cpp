/*
 * Builds the cannot-run message; its ffmpeg hint stays the same whatever program is named.
 */
#include "tools/ffgl-render/subprocess.h"

namespace ffglrender {

std::string ProgramMissingMessage(const std::string& program) {
    return "cannot run " + program + ": it is not installed or not on the PATH (video files need ffmpeg; " +
           "PNG stills and sequences do not)";
}

}  // namespace ffglrender
