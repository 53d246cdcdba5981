// Renders one fragment shader into a small float target and reads the pixels back.
//
// Usage:
//   testsupport::RenderRequest r;
//   r.fragment = text;                 // full fragment text, "#version" line included
//   r.width = 4; r.height = 1;
//   r.floats["Amount"] = 0.8f;
//   r.textures.push_back(testsupport::SolidTexture("inputTexture", 0, {0.5f, 0.5f, 0.5f, 1}));
//   testsupport::RenderResult out = testsupport::Render(r);
//   ASSERT_TRUE(out.ok); out.At(x, y)[0] ...
//
// Behaviour:
// - Needs the current GL context (testsupport::MainContext()); call it first.
// - The program is compiled with request.vertex (default: the FFGL effect vertex shader,
//   which maps the quad to i_uv = vUV * maxUV) and kept for the rest of the process, so
//   identical texts compile once. Compile failures print "... Shader error: " lines to
//   stderr and give ok == false.
// - Every render starts from zeroed uniforms (a cached program forgets the values of its
//   previous render). Unless the request names them, "resolution" is set to (width,
//   height) and "maxUV" to (1, 1). Uniforms the program does not have are ignored.
// - Samplers the request does not bind read (0, 0, 0, 0): they point at texture unit 15,
//   which holds a 1 × 1 transparent-black texture during the draw; use other units.
// - Textures are 2D, clamped to their edges, linear (or nearest) without mipmaps; float
//   data is uploaded as RGBA32F, byte data as RGBA8. Rows run bottom-up as in GL.
// - The target is RGBA32F, cleared to (0, 0, 0, 0) before the draw.
// - Afterwards: no program bound, texture unit 0 active, no texture bound on the units
//   used, the previous framebuffer bindings and viewport restored; every texture, target
//   and vertex object made here is deleted (only the cached program remains).
#pragma once

#include "ffgl/effect_shader_texts.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using Rgba = std::array<float, 4>;

struct TextureInput {
    std::string sampler;  // name of the sampler uniform
    int unit = 0;         // texture unit it is bound to
    int width = 1;
    int height = 1;
    std::vector<float> rgba;         // width * height * 4 floats (RGBA32F), or ...
    std::vector<std::uint8_t> rgba8;  // ... width * height * 4 bytes (RGBA8) when non-empty
    bool nearest = false;            // nearest filtering instead of linear
};

// A width × height texture of one colour.
TextureInput SolidTexture(const std::string& sampler, int unit, const Rgba& colour, int width = 1, int height = 1);

struct RenderRequest {
    std::string fragment;
    std::string vertex = ffglqs::kEffectVertexShader;
    int width = 1;
    int height = 1;
    std::map<std::string, float> floats;
    std::map<std::string, std::array<float, 2>> vec2s;
    std::map<std::string, std::array<float, 3>> vec3s;
    std::map<std::string, std::array<float, 4>> vec4s;
    std::map<std::string, int> ints;
    std::vector<TextureInput> textures;
};

struct RenderResult {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // bottom row first, 4 floats per pixel

    Rgba At(int x, int y) const;
};

RenderResult Render(const RenderRequest& request);

// True when the texts compile and link (through the same cache as Render).
bool Compiles(const std::string& fragment, const std::string& vertex = ffglqs::kEffectVertexShader);

}  // namespace testsupport
