#include "bench/debris_work_counter.h"

#include "debris/material_table.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_offscreen_state.h"
#include "framework/fx_base.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

// Inserts `what` after the first `anchor` (or replaces it); an empty answer when the
// render text no longer has the anchor, so a changed text is noticed, not miscounted.
std::string Insert(const std::string& text, const std::string& anchor, const std::string& what, bool replace = false) {
    if (text.empty()) return text;
    const std::size_t at = text.find(anchor);
    if (at == std::string::npos) return std::string();
    std::string out = text;
    if (replace)
        out.replace(at, anchor.size(), what);
    else
        out.insert(at + anchor.size(), what);
    return out;
}

// The binned render text with three counters per pixel: pieces the loop visits, pieces
// past the reach test and the life check, pieces whose coverage survives the 0.001 cut.
// The pixel's colour is replaced by the counts.
std::string CountingText(const std::string& renderText) {
    std::string t = renderText;
    t = Insert(t, "void main()\n{\n", "    float pairsVisited = 0.0;\n    float pairsReached = 0.0;\n    float pairsVisible = 0.0;\n");
    t = Insert(t, "        float fi = float(i);\n", "        pairsVisited += 1.0;\n");
    t = Insert(t, "        if (life <= 0.0 || !(sz0 > 0.0)) continue;  // dead, or nothing to draw\n",
               "        pairsReached += 1.0;\n");
    t = Insert(t, "        if (m <= 0.001) continue;\n", "        pairsVisible += 1.0;\n");
    t = Insert(t, "    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(o.a)), o.a);\n",
               "    fragColor = vec4(pairsVisited, pairsReached, pairsVisible, 0.0);\n", true);
    return t;
}

// The layered pass's piece program with the same counters; every fragment it shades
// counts one shaded pair. The counts go to the front layer (alpha 0, so they add).
std::string LayeredCountingText(const std::string& pieceText) {
    std::string t = pieceText;
    t = Insert(t, "void main()\n{\n", "    float pairsReached = 0.0;\n    float pairsVisible = 0.0;\n");
    t = Insert(t, "        if (life <= 0.0 || !(sz0 > 0.0)) continue;  // dead, or nothing to draw\n",
               "        pairsReached += 1.0;\n");
    t = Insert(t, "        if (m <= 0.001) continue;\n", "        pairsVisible += 1.0;\n");
    t = Insert(t,
               "    frontOut = front;\n    backOut = back;\n"
               "    glowBackOut = vec4(glowB, 0.0);\n    glowFrontOut = vec4(glowF, 0.0);\n",
               "    frontOut = vec4(1.0, pairsVisible, pairsReached, 0.0);\n    backOut = vec4(0.0);\n"
               "    glowBackOut = vec4(0.0);\n    glowFrontOut = vec4(0.0);\n",
               true);
    return t;
}

}  // namespace

bool DebrisWorkCounter::DrawCounts(int width, int height, const std::function<bool(const GLint* drawn)>& draw,
                                   std::vector<float>& texels) {
    texels.assign(std::size_t(width) * std::size_t(height) * 4, 0.f);
    ffglex::ScopedOffscreenState offscreen;
    ffglex::ScopedFBOBinding binding(counts_.GetGLID());
    ffglex::ScopedViewport viewport;
    glViewport(0, 0, width, height);
    const GLint drawn[4] = {0, 0, width, height};
    if (!draw(drawn)) return false;
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
    return true;
}

bool DebrisWorkCounter::CountLayered(const debris::RenderInputs& in, int row, int width, int height,
                                     double& shaded) {
    // The composite's copy writes the front layer as it is: the counts.
    layered_.TransformTexts(LayeredCountingText, [](const std::string& t) {
        return Insert(t, "    fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(o.a)), o.a);\n", "    fragColor = front;\n", true);
    });
    if (!layered_.Compile(row)) return false;
    std::vector<float> texels;
    if (!DrawCounts(width, height, [&](const GLint* drawn) { return layered_.Run(quad_, in, row, drawn); }, texels))
        return false;
    shaded = 0.0;
    for (std::size_t i = 0; i < texels.size(); i += 4) shaded += texels[i];
    return true;
}

bool DebrisWorkCounter::Prepare(int width, int height) {
    if (failed_) return false;
    if (!quad_.IsReady() && !quad_.Initialise()) {
        failed_ = true;
        return false;
    }
    if (!binned_.IsReady()) {
        binned_.TransformRenderText(CountingText);
        if (!binned_.Compile()) {
            failed_ = true;
            return false;
        }
    }
    if (counts_.GetGLID() && counts_.GetWidth() == GLuint(width) && counts_.GetHeight() == GLuint(height)) return true;
    counts_.Release();
    return counts_.Initialise(GLuint(width), GLuint(height), GL_RGBA32F);
}

PairCounts DebrisWorkCounter::Count(const FXBase& fx, int row, int width, int height) {
    PairCounts counts;
    const debris::DebrisSystem& system = fx.GetDebris();
    if (row < 0 || width <= 0 || height <= 0 || !system.State().Exist() || !Prepare(width, height)) return counts;
    debris::RenderInputs in;
    in.picture = system.PictureTexture();
    in.atlas = system.State().AtlasTexture();
    for (int k = 0; k < debris::kStateTextures; ++k) in.state[k] = system.State().StateTexture(k);
    in.aspect = system.Height() > 0 ? float(system.Width()) / float(system.Height()) : 1.7778f;
    in.ptime = system.Clock();
    in.lastDt = fx.GetFrameDt();

    std::vector<float> texels;
    // The instrumented program of a row is built on first use and is drawn once built.
    const auto runBinned = [&](const GLint* drawn) {
        bool ran = false;
        for (int attempt = 0; attempt < 2000 && !ran; ++attempt) {
            ran = binned_.Run(quad_, in, row, drawn);
            if (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ran;
    };
    if (!DrawCounts(width, height, runBinned, texels)) return counts;
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        counts.visited += texels[i];
        counts.reached += texels[i + 1];
        counts.visible += texels[i + 2];
    }
    counts.layered = system.LayeredRenderUsedLast();
    counts.shaded = counts.reached;
    if (counts.layered && !CountLayered(in, row, width, height, counts.shaded)) return counts;
    counts.ok = true;
    return counts;
}

void DebrisWorkCounter::Release() {
    binned_.Release();
    layered_.Release();
    quad_.Release();
    counts_.Release();
}

}  // namespace bench
