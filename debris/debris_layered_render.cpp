/*
 * Draws the pieces of one material row over a picture by rasterising them into float layers and
 * compositing those band by band. Run is the path of a frame: Start has to report the programs
 * ready and EnsureTargets the targets made, then DrawBounds places the polygon corners, DrawShadow
 * fills the floor strip, and DrawBand alternates with a composite draw. The corner texture and the
 * strip are made once and serve the bands of the frame, while the layer textures are reused from
 * band to band, so a band must be composited before the next is drawn. Bounds and piece programs
 * belong to a row, composites to a layer set, and the corners and shadow programs are shared by
 * the rows.
 */
#include "debris/debris_layered_render.h"

#include "debris/debris_layered_texts.h"
#include "debris/debris_state.h"
#include "ffgl/frame_gl_state.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_blending.h"
#include "ffgl/scoped_offscreen_state.h"
#include "ffgl/scoped_scissor.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"
#include "shaders/pass_vertex_shader.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace debris {
namespace {

// Must equal CORNERS in the piece vertex text, which divides the vertex index by it, and it is
// also the width of the corner texture. An octagon uses 18 of the 48; the rest fall on one point
// and cover nothing.
constexpr int kPieceCorners = 48;  // up to sixteen triangles
// The corners text reads rows 0 and 1 for position, axes and kind, and rows 2 to 5 for sixteen
// radii, four to a texel.
constexpr int kBoundRows = 6;      // the bounds pass's rows per piece
// The shadow vertex text divides the vertex index by the same 6.
constexpr int kShadowCorners = 6;  // a quad as two triangles
// Rows of a band: 64 rows of a 4K output in four half-float layers are 8 MiB.
constexpr int kBandRows = 64;

// Rows of the floor strip: every row whose centre lies below uv.y = 0.08, and one more.
int StripRows(int height) { return std::min(height, int(0.08f * float(height)) + 2); }

// Body only is 0, glow only 1, both 2, and the floor strip adds 3: both layers with the strip give
// 5, the last of the six composites. LayersOf never gives a set with neither.
int CompositeIndex(LayerSet set, bool floorStrip) {
    return (set.body && set.glow ? 2 : (set.glow ? 1 : 0)) + (floorStrip ? 3 : 0);
}

// Binds (and on scope exit restores) the vertex array the attribute-less draws need.
class ScopedVertexArray {
public:
    // A core profile draws nothing without a bound vertex array, even when the shaders read no
    // attributes.
    explicit ScopedVertexArray(GLuint array) : previous_(ffglex::VertexArrayToRestore()) { glBindVertexArray(array); }
    ~ScopedVertexArray() { glBindVertexArray(previous_); }
    // A copy would restore the previous array a second time, perhaps after another one had been
    // bound.
    ScopedVertexArray(const ScopedVertexArray&) = delete;
    ScopedVertexArray& operator=(const ScopedVertexArray&) = delete;

private:
    GLuint previous_ = 0;
};

// Units 2 to 5 are the places the four state textures have in the callers' ScopedPassTextures
// lists; the lists and these numbers have to change together. Callers bind the program first.
void SetStateSamplers(ffglex::FFGLShader& program, float aspect) {
    program.Set("s0Tex", 2);
    program.Set("s1Tex", 3);
    program.Set("s2Tex", 4);
    program.Set("s3Tex", 5);
    program.Set("aspect", aspect);
}

}  // namespace

// Starts a program on the first call and polls it on later ones. A failure is remembered until
// Release, so a broken text is not compiled again each frame.
ffglex::BuildState LayeredRenderPass::StartProgram(Program& program, const std::string& vertex,
                                                   const std::string& fragment) {
    if (program.failed) return ffglex::BuildState::kFailed;
    if (!program.shader.GetGLID()) {
        // The text builders answer with an empty string when they cannot make a text, which counts
        // as a failed build here.
        if (vertex.empty() || fragment.empty() || !program.shader.StartCompile(vertex, fragment)) {
            program.failed = true;
            return ffglex::BuildState::kFailed;
        }
    }
    const ffglex::BuildState state = program.shader.Build();
    if (state == ffglex::BuildState::kFailed) program.failed = true;
    return state;
}

// The index is not checked here; Start rejects a bad one before anything else uses it.
LayerSet LayeredRenderPass::LayersFor(int rowIndex) const {
    // An instrumented piece program may write any layer: all are made for it.
    return pieceTransform_ ? LayerSet{true, true} : LayersOf(kMaterialTable[rowIndex]);
}

LayeredRenderPass::Program& LayeredRenderPass::CompositeFor(LayerSet set, bool floorStrip) {
    return composites_[CompositeIndex(set, floorStrip)];
}

// The programs are all started or polled before any result is looked at, so one that is pending
// does not hold up the others. Both composites of the set are needed, because one frame uses the
// strip version for its lowest bands and the other above them.
ffglex::BuildState LayeredRenderPass::Start(int rowIndex) {
    using ffglex::BuildState;
    if (rowIndex < 0 || rowIndex >= kMaterialRows) return BuildState::kFailed;
    const MaterialRow& row = kMaterialTable[rowIndex];
    // Texts are put together only while their program still has to be started.
    auto text = [](const Program& p, const std::function<std::string()>& make) {
        // The empty string is harmless here: StartProgram does not look at the texts of a program
        // that has an ID or has failed.
        return p.shader.GetGLID() || p.failed ? std::string() : make();
    };
    auto transformed = [](const std::function<std::string(const std::string&)>& transform, std::string t) {
        // An empty text skips the transform, so that a failed cut stays a failure instead of
        // becoming some other text.
        return transform && !t.empty() ? transform(t) : t;
    };
    const LayerSet set = LayersFor(rowIndex);
    Program& bounds = bounds_[rowIndex];
    Program& piece = pieces_[rowIndex];
    Program& composite = CompositeFor(set, false);
    Program& stripComposite = CompositeFor(set, true);
    const BuildState states[] = {
        StartProgram(bounds, text(bounds, [] { return std::string(shaders::kPassVertexShader); }),
                     text(bounds, [&] { return BoundsFragmentText(row); })),
        StartProgram(piece, text(piece, [] { return PieceVertexText(); }),
                     text(piece, [&] { return transformed(pieceTransform_, PieceFragmentText(row)); })),
        StartProgram(corners_, text(corners_, [] { return std::string(shaders::kPassVertexShader); }),
                     text(corners_, [] { return CornersFragmentText(); })),
        StartProgram(shadow_, text(shadow_, [] { return ShadowVertexText(); }),
                     text(shadow_, [] { return ShadowFragmentText(); })),
        StartProgram(composite, text(composite, [] { return std::string(shaders::kPassVertexShader); }),
                     text(composite, [&] { return transformed(compositeTransform_, CompositeFragmentText(set, false)); })),
        StartProgram(stripComposite, text(stripComposite, [] { return std::string(shaders::kPassVertexShader); }),
                     text(stripComposite,
                          [&] { return transformed(compositeTransform_, CompositeFragmentText(set, true)); })),
    };
    // A failure outranks a pending program, and a pending one outranks those that are ready.
    BuildState all = BuildState::kReady;
    for (BuildState s : states) {
        if (s == BuildState::kFailed) return s;
        if (s == BuildState::kPending) all = s;
    }
    return all;
}

// Blocks the calling thread, polling about once a millisecond until no program is pending.
bool LayeredRenderPass::Compile(int rowIndex) {
    for (;;) {
        const ffglex::BuildState state = Start(rowIndex);
        if (state != ffglex::BuildState::kPending) return state == ffglex::BuildState::kReady;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The bounds and corners targets have fixed sizes and are kept once made; only the layers and the
// strip depend on the output size and the layer set.
bool LayeredRenderPass::EnsureTargets(int width, int bandRows, LayerSet set, int stripRows) {
    if (!vertexArray_) glGenVertexArrays(1, &vertexArray_);
    if (!vertexArray_) return false;
    if (!boundsTarget_.GetGLID() && !boundsTarget_.Initialise(GLuint(kPieceCount), GLuint(kBoundRows), GL_RGBA32F))
        return false;
    if (!cornersTarget_.GetGLID() && !cornersTarget_.Initialise(GLuint(kPieceCorners), GLuint(kPieceCount), GL_RGBA32F))
        return false;
    return layers_.Ensure(width, bandRows, set, stripRows);
}

// Two passes, the second reading what the first wrote. The inner scope drops the first pass's
// bindings before its target is sampled. The viewport is changed without being restored here; Run
// saves it around the call.
void LayeredRenderPass::DrawBounds(const ffglex::FFGLScreenQuad& quad, int rowIndex, const RenderInputs& inputs,
                                   int width, int height) {
    const float aspect = UsableAspect(inputs.aspect);
    {
        ffglex::FFGLShader& bounds = bounds_[rowIndex].shader;
        ffglex::ScopedFBOBinding binding(boundsTarget_.GetGLID());
        ffglex::SetViewport(0, 0, kPieceCount, kBoundRows);
        ffglex::ScopedShaderBinding program(bounds.GetGLID());
        SetStateSamplers(bounds, aspect);
        bounds.Set("lastDt", UsableTime(inputs.lastDt));
        // The whole output's size, not the band's, since one set of bounds serves all the bands.
        bounds.Set("layerSize", float(width), float(height));
        bounds.Set("loopCount", 1);
        // The two zeros hold units 0 and 1, so the state textures land on units 2 to 5.
        fields::ScopedPassTextures textures{0, 0, inputs.state[0], inputs.state[1], inputs.state[2], inputs.state[3]};
        quad.Draw();
    }
    ffglex::FFGLShader& corners = corners_.shader;
    ffglex::ScopedFBOBinding binding(cornersTarget_.GetGLID());
    ffglex::SetViewport(0, 0, kPieceCorners, kPieceCount);
    ffglex::ScopedShaderBinding program(corners.GetGLID());
    corners.Set("boundsTex", 0);
    corners.Set("aspect", aspect);
    fields::ScopedPassTextures textures{boundsTarget_.GetTextureID()};
    quad.Draw();
}

void LayeredRenderPass::DrawShadow(const RenderInputs& inputs, int width, int height, int stripRows) {
    const ffglex::FFGLFBO& strip = layers_.Strip();
    // Has to come before the draws: with GL_MAX, shadows left from the last frame would otherwise
    // persist wherever they were larger.
    fields::ClearTarget(strip);
    ffglex::ScopedFBOBinding binding(strip.GetGLID());
    ffglex::SetViewport(0, 0, width, stripRows);
    // Each pixel keeps the largest shadow a piece casts there.
    ffglex::ScopedBlending blending(GL_ONE, GL_ONE, GL_MAX, 1);
    ScopedVertexArray vertexArray(vertexArray_);
    ffglex::FFGLShader& shadow = shadow_.shader;
    ffglex::ScopedShaderBinding program(shadow.GetGLID());
    SetStateSamplers(shadow, UsableAspect(inputs.aspect));
    shadow.Set("layerSize", float(width), float(height));
    // The strip is the output's bottom rows: uv spans the whole output.
    shadow.Set("viewOrigin", 0.f, 0.f);
    // The full height, not stripRows: in a 1080-row output the strip's row 10 must get uv.y = 10.5
    // / 1080.
    shadow.Set("viewSize", float(width), float(height));
    fields::ScopedPassTextures textures{0, 0, inputs.state[0], inputs.state[1], inputs.state[2], inputs.state[3]};
    glDrawArrays(GL_TRIANGLES, 0, kPieceCount * kShadowCorners);
}

// Draws all pieces shifted down by bandStart, so that only the band's rows fall inside the target.
// With bandStart 128, output row 130 lands on layer row 2, and the viewOrigin of -128 turns its
// centre 2.5 back into 130.5 before the division by the height.
void LayeredRenderPass::DrawBand(int rowIndex, const RenderInputs& inputs, int width, int height, int bandStart) {
    ffglex::ScopedFBOBinding binding(layers_.Framebuffer());
    // The band's target takes the output's rows from bandStart on.
    ffglex::SetViewport(0, -bandStart, width, height);
    layers_.SelectAndClear();
    // Pieces in index order: "over" for the front and back layers; the glow layers get
    // alpha 0 and so add.
    ffglex::ScopedBlending blending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD,
                                    LayerTargets::DrawBuffers(layers_.Set()));
    ScopedVertexArray vertexArray(vertexArray_);
    ffglex::FFGLShader& piece = pieces_[rowIndex].shader;
    ffglex::ScopedShaderBinding program(piece.GetGLID());
    SetFrameUniforms(piece, inputs);
    piece.Set("cornersTex", 6);
    // The band's target holds the output's rows from bandStart on.
    piece.Set("viewOrigin", 0.f, -float(bandStart));
    piece.Set("viewSize", float(width), float(height));
    // The list order gives the units: picture 0, atlas 1, state 2 to 5, and the corners at 6 as
    // set above.
    fields::ScopedPassTextures textures{inputs.picture,  inputs.atlas,    inputs.state[0],         inputs.state[1],
                                        inputs.state[2], inputs.state[3], cornersTarget_.GetTextureID()};
    glDrawArrays(GL_TRIANGLES, 0, kPieceCount * kPieceCorners);
}

// The checks all come before the first draw, so after a false the caller's framebuffer is
// untouched and another pass can draw the frame.
bool LayeredRenderPass::Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex,
                            const GLint* viewport) {
    if (!viewport || viewport[2] <= 0 || viewport[3] <= 0) return false;
    if (Start(rowIndex) != ffglex::BuildState::kReady) return false;
    const int width = viewport[2];
    const int height = viewport[3];
    const int bandRows = std::min(height, kBandRows);
    // For 1080 rows this is 86 + 2 = 88, so the bands starting at 0 and 64 use the strip composite
    // and those from 128 on do not.
    const int stripRows = StripRows(height);
    const LayerSet set = LayersFor(rowIndex);
    if (!EnsureTargets(width, bandRows, set, stripRows)) return false;
    {
        // This scope must close before the loop, because the composites draw into the host's
        // framebuffer with its viewport.
        ffglex::ScopedOffscreenState offscreenState;
        ffglex::ScopedViewport savedViewport;
        DrawBounds(quad, rowIndex, inputs, width, height);
        DrawShadow(inputs, width, height, stripRows);
    }
    ffglex::ScopedScissor scissor;
    // A 1080-row output takes 17 bands, the last from row 1024 with 56 rows; the scissor height is
    // cut to match.
    for (int bandStart = 0; bandStart < height; bandStart += bandRows) {
        // The composite draws the whole screen quad, so that the picture is sampled where
        // the faithful pass samples it; the scissor box keeps it to the band's rows. A band
        // outside the host's box is not drawn at all.
        if (!scissor.Limit(viewport[0], viewport[1] + bandStart, width, std::min(bandRows, height - bandStart)))
            continue;
        {
            // The same pattern per band: the layers are drawn in this scope, and the host's state
            // is back when it ends.
            ffglex::ScopedOffscreenState offscreenState(LayerTargets::DrawBuffers(set));
            ffglex::ScopedViewport savedViewport;
            DrawBand(rowIndex, inputs, width, height, bandStart);
        }
        // Bands above the floor strip read no shadow.
        ffglex::FFGLShader& composite = CompositeFor(set, bandStart < stripRows).shader;
        ffglex::ScopedShaderBinding program(composite.GetGLID());
        composite.Set("fxTex", 0);
        composite.Set("frontTex", 1);
        composite.Set("backTex", 2);
        composite.Set("glowBackTex", 3);
        composite.Set("glowFrontTex", 4);
        composite.Set("shadowTex", 5);
        // The fragment position counts from the framebuffer's corner, so the host's viewport
        // corner has to be taken off.
        composite.Set("viewOrigin", float(viewport[0]), float(viewport[1]));
        composite.Set("viewSize", float(width), float(height));
        composite.Set("bandStart", float(bandStart));
        composite.Set("stripRows", float(stripRows));
        // The order matches the sampler units set above. A layer the set lacks is texture 0 here,
        // and the composite text for that set does not fetch it.
        fields::ScopedPassTextures textures{inputs.picture,
                                            layers_.Texture(LayerTargets::kFront),
                                            layers_.Texture(LayerTargets::kBack),
                                            layers_.Texture(LayerTargets::kGlowBack),
                                            layers_.Texture(LayerTargets::kGlowFront),
                                            layers_.Strip().GetTextureID()};
        quad.Draw();
    }
    return true;
}

// Needs the GL context current. Clearing the failed flags lets a later Start try those programs
// again; the text transforms are kept.
void LayeredRenderPass::Release() {
    for (Program* group : {bounds_, pieces_}) {
        for (int r = 0; r < kMaterialRows; ++r) {
            group[r].shader.FreeGLResources();
            group[r].failed = false;
        }
    }
    for (Program& p : composites_) {
        p.shader.FreeGLResources();
        p.failed = false;
    }
    for (Program* p : {&corners_, &shadow_}) {
        p->shader.FreeGLResources();
        p->failed = false;
    }
    layers_.Release();
    boundsTarget_.Release();
    cornersTarget_.Release();
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    // Zero makes the next EnsureTargets generate a new array.
    vertexArray_ = 0;
}

}  // namespace debris
