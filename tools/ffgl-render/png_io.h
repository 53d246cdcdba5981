// PNG files (libpng on Linux, a zlib-only codec on Windows): any PNG is read as 8-bit
// straight RGBA; writing goes through a temporary file so a failed write never leaves a
// partial PNG under the final name.
#pragma once

#include "tools/ffgl-render/image.h"

#include <string>

namespace ffglrender {

bool ReadPng(const std::string& path, Image* image, std::string* error);
bool WritePng(const std::string& path, const Image& image, std::string* error);

}  // namespace ffglrender
