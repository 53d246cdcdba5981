// The thumbnail hosts show for the plugin: the default grade on the built-in test card,
// computed once on the CPU the first time a host asks (no GL, no file).
#pragma once

#include "ffgl/thumbnail.h"

namespace plugin {

const ffgl::ThumbnailPicture* CindervaleThumbnail();

}  // namespace plugin
