// Declarations of the text-and-logo overlay kit that closes the common prelude. This
// plugin never binds its uniforms (they read 0), so every text function yields coverage
// 0, every logo function transparent black, and brandScreen returns its input; the main
// wrapper calls brandScreen only when FX_BRAND is 1.
#pragma once

namespace shaders {

extern const char* const kBrandKitFS;

}  // namespace shaders
