#include "debris/debris_binned_render.h"

#include "debris/debris_render_fs.h"
#include "debris/debris_render_text_parts.h"
#include "debris/material_glsl.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_offscreen_state.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace debris {
namespace {

constexpr int kTile = 16;  // pixels per tile side, also written into both shaders

// One texel per tile: bit i of the 96-bit set (x, y, z) is piece i. The reach and the
// projection are the render pass's own formulas (PIECE_PROJECTION, see
// debris_render_text_parts.h); a piece is listed unless it is surely
// out of reach of every pixel of the tile (comparisons are written so that NaN lists it).
const char* const kBinTemplateFS = R"(#version 410 core
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform vec2 viewSize;
out uvec4 bins;
const int TILE = 16;
const float DCAM = 2.0;
void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    // Pixel centres of the tile, widened by a pixel on every side.
    vec2 uv0 = (vec2(t * TILE) - 1.0) / viewSize;
    vec2 uv1 = (vec2(t * TILE + TILE) + 1.0) / viewSize;
    vec2 P0 = vec2(uv0.x * aspect, uv0.y);
    vec2 P1 = vec2(uv1.x * aspect, uv1.y);
    bool floorStrip = uv0.y < 0.09;
    vec2 ctr = vec2(aspect * 0.5, 0.5);
    uvec4 b = uvec4(0u);
    for (int i = 0; i < 96; ++i) {
        vec4 s0 = texelFetch(s0Tex, ivec2(i, 0), 0);
        vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
        vec4 s3 = texelFetch(s3Tex, ivec2(i, 0), 0);
        vec2 pos = s0.xy;
        float z = s3.x;
        PIECE_PROJECTION
        vec2 d = max(max(P0 - cp, cp - P1), vec2(0.0));
        float life = texelFetch(s1Tex, ivec2(i, 0), 0).x;
        bool reach = !(length(d) > abs(ext) * 1.001 + 1e-5) && !(life <= 0.0);
        bool shadow = floorStrip && !(s0.y - 0.03 >= 0.201);
        if (reach || shadow) {
            uint bit = 1u << uint(i % 32);
            if (i < 32) b.x |= bit;
            else if (i < 64) b.y |= bit;
            else b.z |= bit;
        }
    }
    bins = b;
}
)";

const char kLoop[] = "    for (int i = 0; i < PIECES; ++i) {\n";
const char kLoopEnd[] = "    }\n\n    vec4 gB";
// The surroundings the lighting reads (five picture reads), from their first line to the
// end of their last.
const char kEnvFirst[] = "    vec4 envS = ";
const char kEnvLast[] = "    vec3 floorCol = unpm(texture(fxTex, vec2(uv.x, 0.04)), env);\n";

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The faithful render text with its walk over every piece replaced by the tile's set, and
// the material's shape a constant: a GPU that runs shaders in lock-step pays for every
// shape's branch when the shape is a uniform, although each piece takes one. Only the
// pieces read the surroundings, so a tile without pieces does not read them: there the
// pass copies the picture with one read instead of six.
std::string BinnedRenderText(const MaterialRow& row) {
    std::string text = kDebrisRenderFS;
    const std::string uniforms = kMaterialUniforms;
    const std::size_t samplers = text.find(uniforms);
    const std::size_t envFirst = text.find(kEnvFirst);
    const std::size_t envLast = text.find(kEnvLast);
    const std::size_t loop = text.find(kLoop);
    const std::size_t loopEnd = text.find(kLoopEnd);
    if (samplers == std::string::npos || envFirst == std::string::npos || envLast == std::string::npos ||
        envLast < envFirst || loop == std::string::npos || loop < envLast || loopEnd == std::string::npos ||
        loopEnd < loop)
        return std::string();
    const std::size_t envEnd = envLast + sizeof(kEnvLast) - 1;
    std::string env = text.substr(envFirst, envEnd - envFirst);
    env = ReplaceFirst(ReplaceFirst(env, "vec3 env = ", "env = "), "vec3 floorCol = ", "floorCol = ");
    text.replace(loopEnd, sizeof(kLoopEnd) - 1, "    }\n    }\n    }\n\n    vec4 gB");
    text.replace(loop, sizeof(kLoop) - 1,
                 "    uvec4 bins = texelFetch(binTex, (ivec2(gl_FragCoord.xy) - ivec2(binOrigin)) / 16, 0);\n"
                 "    if (bins.x != 0u || bins.y != 0u || bins.z != 0u) {\n" +
                     env +
                 "    }\n"
                 "    for (int word = 0; word < 3; ++word) {\n"
                 "    uint bits = word == 0 ? bins.x : (word == 1 ? bins.y : bins.z);\n"
                 "    while (bits != 0u) {\n"
                 "    int i = word * 32 + findLSB(bits);\n"
                 "    bits &= bits - 1u;\n"
                 "    {\n");
    text.replace(envFirst, envEnd - envFirst, "    vec3 env = vec3(0.0);\n    vec3 floorCol = vec3(0.0);\n");
    text.replace(samplers, uniforms.size(),
                 MaterialConstants(row) + "uniform usampler2D binTex;\nuniform vec2 binOrigin;\n");
    return text;
}

}  // namespace

const std::string& BinningFragmentText() {
    static const std::string text = WithPieceProjection(kBinTemplateFS);
    return text;
}

bool BinnedRenderPass::Compile() {
    if (binProgram_.IsReady()) return true;
    if (BinnedRenderText(kMaterialTable[0]).empty() || BinningFragmentText().empty() ||
        !fields::CompilePassProgram(binProgram_, BinningFragmentText().c_str(),
                                    {"s0Tex", "s1Tex", "s2Tex", "s3Tex", "aspect", "lastDt", "mStretch", "mExpand",
                                     "mFlutA", "viewSize"})) {
        Release();
        return false;
    }
    return true;
}

ffglex::BuildState BinnedRenderPass::StartRow(int rowIndex) {
    if (rowIndex < 0 || rowIndex >= kMaterialRows || rowFailed_[rowIndex]) return ffglex::BuildState::kFailed;
    ffglex::FFGLShader& program = renderPrograms_[rowIndex];
    if (program.IsReady()) return ffglex::BuildState::kReady;
    std::string text = program.GetGLID() ? std::string() : BinnedRenderText(kMaterialTable[rowIndex]);
    if (transform_ && !text.empty()) text = transform_(text);
    if (!program.GetGLID() && text.empty()) {
        rowFailed_[rowIndex] = true;
        return ffglex::BuildState::kFailed;
    }
    return fields::StartPassProgram(program, text.c_str(), rowFailed_[rowIndex]);
}

ffglex::FFGLShader* BinnedRenderPass::RowProgram(int rowIndex) {
    return StartRow(rowIndex) == ffglex::BuildState::kReady ? &renderPrograms_[rowIndex] : nullptr;
}

ffglex::BuildState BinnedRenderPass::Start(int rowIndex) {
    // Once the binning program is built this is a look at the row's program only: the
    // render text is not put together again on every frame.
    bool binFailed = false;
    const ffglex::BuildState bin = binProgram_.IsReady()                        ? ffglex::BuildState::kReady
                                   : BinnedRenderText(kMaterialTable[0]).empty() || BinningFragmentText().empty()
                                       ? ffglex::BuildState::kFailed
                                       : fields::StartPassProgram(binProgram_, BinningFragmentText().c_str(), binFailed);
    if (bin == ffglex::BuildState::kFailed) {
        Release();
        return bin;
    }
    const ffglex::BuildState row = StartRow(rowIndex);
    if (row == ffglex::BuildState::kFailed) return row;
    return bin == ffglex::BuildState::kReady ? row : ffglex::BuildState::kPending;
}

bool BinnedRenderPass::EnsureBins(int tilesX, int tilesY) {
    if (bins_.GetGLID() && GLuint(tilesX) == bins_.GetWidth() && GLuint(tilesY) == bins_.GetHeight()) return true;
    bins_.Release();
    return bins_.Initialise(GLuint(tilesX), GLuint(tilesY), GL_RGBA32UI);
}

bool BinnedRenderPass::Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex,
                           const GLint* viewport) {
    if (!IsReady() || !viewport || viewport[2] <= 0 || viewport[3] <= 0) return false;
    ffglex::FFGLShader* rowProgram = RowProgram(rowIndex);
    if (!rowProgram) return false;
    ffglex::FFGLShader& renderProgram = *rowProgram;
    const MaterialRow& row = kMaterialTable[rowIndex];
    const int tilesX = (viewport[2] + kTile - 1) / kTile;
    const int tilesY = (viewport[3] + kTile - 1) / kTile;
    if (!EnsureBins(tilesX, tilesY)) return false;
    const float aspect = UsableAspect(inputs.aspect);
    const float lastDt = UsableTime(inputs.lastDt);
    {
        // The bins are offscreen work: a host's scissor box or colour mask would leave tiles
        // with stale sets. The draw below goes to the host's framebuffer with its state.
        ffglex::ScopedOffscreenState offscreenState;
        ffglex::ScopedFBOBinding binding(bins_.GetGLID());
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, tilesX, tilesY);
        ffglex::ScopedShaderBinding program(binProgram_.GetGLID());
        binProgram_.Set("s0Tex", 0);
        binProgram_.Set("s1Tex", 1);
        binProgram_.Set("s2Tex", 2);
        binProgram_.Set("s3Tex", 3);
        binProgram_.Set("aspect", aspect);
        binProgram_.Set("lastDt", lastDt);
        binProgram_.Set("mStretch", row.mStretch);
        binProgram_.Set("mExpand", row.mExpand);
        binProgram_.Set("mFlutA", row.mFlutA);
        binProgram_.Set("viewSize", float(viewport[2]), float(viewport[3]));
        fields::ScopedPassTextures textures{inputs.state[0], inputs.state[1], inputs.state[2], inputs.state[3]};
        quad.Draw();
    }
    ffglex::ScopedShaderBinding program(renderProgram.GetGLID());
    SetFrameUniforms(renderProgram, inputs);
    renderProgram.Set("binTex", 6);
    renderProgram.Set("binOrigin", float(viewport[0]), float(viewport[1]));
    renderProgram.Set("viewOrigin", float(viewport[0]), float(viewport[1]));
    renderProgram.Set("viewSize", float(viewport[2]), float(viewport[3]));
    fields::ScopedPassTextures textures{inputs.picture,  inputs.atlas,    inputs.state[0], inputs.state[1],
                                        inputs.state[2], inputs.state[3], bins_.GetTextureID()};
    quad.Draw();
    return true;
}

void BinnedRenderPass::Release() {
    binProgram_.FreeGLResources();
    for (int r = 0; r < kMaterialRows; ++r) {
        renderPrograms_[r].FreeGLResources();
        rowFailed_[r] = false;
    }
    bins_.Release();
}

}  // namespace debris
