#include "debris/debris_layered_render.h"

#include "debris/debris_layered_texts.h"
#include "debris/debris_state.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_blending.h"
#include "ffgl/scoped_offscreen_state.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"
#include "shaders/pass_vertex_shader.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace debris {
namespace {

constexpr int kPieceCorners = 18;  // an octagon as six triangles
constexpr int kShadowCorners = 6;  // a quad as two triangles

// Rows of the floor strip: every row whose centre lies below uv.y = 0.08, and one more.
int StripRows(int height) { return std::min(height, int(0.08f * float(height)) + 2); }

int CompositeIndex(LayerSet set) { return set.body && set.glow ? 2 : (set.glow ? 1 : 0); }

}  // namespace

ffglex::BuildState LayeredRenderPass::StartProgram(Program& program, const std::string& vertex,
                                                   const std::string& fragment) {
    if (program.failed) return ffglex::BuildState::kFailed;
    if (!program.shader.GetGLID()) {
        if (vertex.empty() || fragment.empty() || !program.shader.StartCompile(vertex, fragment)) {
            program.failed = true;
            return ffglex::BuildState::kFailed;
        }
    }
    const ffglex::BuildState state = program.shader.Build();
    if (state == ffglex::BuildState::kFailed) program.failed = true;
    return state;
}

LayerSet LayeredRenderPass::LayersFor(int rowIndex) const {
    // An instrumented piece program may write any layer: all are made for it.
    return transform_ ? LayerSet{true, true} : LayersOf(kMaterialTable[rowIndex]);
}

LayeredRenderPass::Program& LayeredRenderPass::CompositeFor(LayerSet set) { return composites_[CompositeIndex(set)]; }

ffglex::BuildState LayeredRenderPass::Start(int rowIndex) {
    using ffglex::BuildState;
    if (rowIndex < 0 || rowIndex >= kMaterialRows) return BuildState::kFailed;
    const MaterialRow& row = kMaterialTable[rowIndex];
    Program& piece = pieces_[rowIndex];
    // The texts are put together only while a program still has to be started.
    const BuildState shadow =
        StartProgram(shadow_, shadow_.shader.GetGLID() ? std::string() : ShadowVertexText(),
                     shadow_.shader.GetGLID() ? std::string() : ShadowFragmentText());
    std::string pieceFragment;
    if (!piece.shader.GetGLID()) {
        pieceFragment = PieceFragmentText(row);
        if (transform_ && !pieceFragment.empty()) pieceFragment = transform_(pieceFragment);
    }
    const BuildState pieceState =
        StartProgram(piece, piece.shader.GetGLID() ? std::string() : PieceVertexText(row), pieceFragment);
    const LayerSet set = LayersFor(rowIndex);
    Program& composite = CompositeFor(set);
    const BuildState compositeState =
        StartProgram(composite, composite.shader.GetGLID() ? std::string() : shaders::kPassVertexShader,
                     composite.shader.GetGLID() ? std::string() : CompositeFragmentText(set));
    if (shadow == BuildState::kFailed || pieceState == BuildState::kFailed || compositeState == BuildState::kFailed)
        return BuildState::kFailed;
    return shadow == BuildState::kReady && pieceState == BuildState::kReady && compositeState == BuildState::kReady
               ? BuildState::kReady
               : BuildState::kPending;
}

bool LayeredRenderPass::Compile(int rowIndex) {
    for (;;) {
        const ffglex::BuildState state = Start(rowIndex);
        if (state != ffglex::BuildState::kPending) return state == ffglex::BuildState::kReady;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool LayeredRenderPass::EnsureVertexArray() {
    if (!vertexArray_) glGenVertexArrays(1, &vertexArray_);
    return vertexArray_ != 0;
}

bool LayeredRenderPass::Run(const ffglex::FFGLScreenQuad& quad, const RenderInputs& inputs, int rowIndex,
                            const GLint* viewport) {
    if (!viewport || viewport[2] <= 0 || viewport[3] <= 0) return false;
    if (Start(rowIndex) != ffglex::BuildState::kReady) return false;
    const int width = viewport[2];
    const int height = viewport[3];
    const int stripRows = StripRows(height);
    const LayerSet set = LayersFor(rowIndex);
    if (!EnsureVertexArray() || !layers_.Ensure(width, height, set, stripRows)) return false;
    ffglex::FFGLShader& piece = pieces_[rowIndex].shader;
    ffglex::FFGLShader& composite = CompositeFor(set).shader;
    const float aspect = UsableAspect(inputs.aspect);
    {
        ffglex::ScopedOffscreenState offscreenState;
        ffglex::ScopedFBOBinding binding(layers_.Framebuffer());
        ffglex::ScopedViewport savedViewport;
        glViewport(0, 0, width, height);
        layers_.SelectAndClear();
        // Pieces in index order: "over" for the front and back layers; the glow layers get
        // alpha 0 and so add.
        ffglex::ScopedBlending blending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
        GLint previousArray = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
        glBindVertexArray(vertexArray_);
        {
            ffglex::ScopedShaderBinding program(piece.GetGLID());
            SetFrameUniforms(piece, inputs);
            piece.Set("layerSize", float(width), float(height));
            fields::ScopedPassTextures textures{inputs.picture,  inputs.atlas,    inputs.state[0],
                                                inputs.state[1], inputs.state[2], inputs.state[3]};
            glDrawArrays(GL_TRIANGLES, 0, kPieceCount * kPieceCorners);
        }
        {
            const ffglex::FFGLFBO& strip = layers_.Strip();
            ffglex::ScopedFBOBinding stripBinding(strip.GetGLID());
            glViewport(0, 0, width, stripRows);
            fields::ClearTarget(strip);
            blending.Use(GL_ONE, GL_ONE, GL_MAX);
            ffglex::FFGLShader& shadow = shadow_.shader;
            ffglex::ScopedShaderBinding program(shadow.GetGLID());
            shadow.Set("s0Tex", 2);
            shadow.Set("s1Tex", 3);
            shadow.Set("s2Tex", 4);
            shadow.Set("s3Tex", 5);
            shadow.Set("aspect", aspect);
            shadow.Set("layerSize", float(width), float(height));
            fields::ScopedPassTextures textures{0, 0, inputs.state[0], inputs.state[1], inputs.state[2], inputs.state[3]};
            glDrawArrays(GL_TRIANGLES, 0, kPieceCount * kShadowCorners);
        }
        glBindVertexArray(GLuint(previousArray));
    }
    ffglex::ScopedShaderBinding program(composite.GetGLID());
    composite.Set("fxTex", 0);
    composite.Set("frontTex", 1);
    composite.Set("backTex", 2);
    composite.Set("glowBackTex", 3);
    composite.Set("glowFrontTex", 4);
    composite.Set("shadowTex", 5);
    composite.Set("layerOrigin", float(viewport[0]), float(viewport[1]));
    composite.Set("stripRows", float(stripRows));
    fields::ScopedPassTextures textures{inputs.picture,
                                        layers_.Texture(LayerTargets::kFront),
                                        layers_.Texture(LayerTargets::kBack),
                                        layers_.Texture(LayerTargets::kGlowBack),
                                        layers_.Texture(LayerTargets::kGlowFront),
                                        layers_.Strip().GetTextureID()};
    quad.Draw();
    return true;
}

void LayeredRenderPass::Release() {
    for (Program& p : pieces_) {
        p.shader.FreeGLResources();
        p.failed = false;
    }
    for (Program& p : composites_) {
        p.shader.FreeGLResources();
        p.failed = false;
    }
    shadow_.shader.FreeGLResources();
    shadow_.failed = false;
    layers_.Release();
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    vertexArray_ = 0;
}

}  // namespace debris
