/*
 * Advances a state held in two texture pairs, field_ and spring_, by one step per run: it reads
 * the members at index_, writes the others and then switches index_. Run takes one of three
 * routes: two draws, one draw with two outputs, or a draw of differences into a wider grid
 * followed by a two-output draw that reads it. The last two are optional, so their programs,
 * framebuffers and sizes are tested on each run and the plainer route is used when something is
 * missing. Compile and Allocate must come first, and CopyDisplacement reads whatever the last run
 * wrote.
 */
#include "fields/physics_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/scoped_offscreen_state.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"
#include "fields/physics_field_fs.h"

#include <string>

namespace fields {

bool PhysicsField::Compile(bool genericInertia) {
    if (!CompilePassProgram(program_, PhysicsFS().c_str(),
                            {"fieldTex", "physTex", "physVTex", "fieldTexel", "dt", "warm", "inertia",
                             "stage"}))
        return false;
    // Without the two-output program the pass keeps its two draws.
    const std::string both = PhysicsBothOutputsFS();
    // An empty source means there is no two-output variant, and the differences programs, which
    // are derived from it, are then skipped too.
    if (!both.empty()) {
        CompilePassProgram(bothOutputsProgram_, both.c_str(),
                           {"fieldTex", "physTex", "physVTex", "fieldTexel", "dt", "warm", "inertia"});
        // Without the differences programs the pass reads the signal directly.
        const std::string fromDifferences = PhysicsFromDifferencesFS(both);
        // The second program is compiled only if the first succeeded, as neither is of use alone;
        // Run checks both with IsReady.
        if (!fromDifferences.empty() &&
            CompilePassProgram(differencesProgram_, PhysicsDifferencesFS().c_str(),
                               {"fieldTex", "physVTex", "physTex", "fieldTexel", "fieldFromGrid"}))
            CompilePassProgram(fromDifferencesProgram_, fromDifferences.c_str(),
                               {"fieldTex", "physTex", "physVTex", "diffTex", "ringTex", "diffFromField", "fieldTexel",
                                "dt", "warm", "inertia"});
    }
    // Started here, built alongside the first frames (the frame copies once it is built).
    StartPassProgram(displacementProgram_, kDisplacementCopyFS, displacementFailed_);
    // Unlike the optional programs above, the inertia filter counts towards the answer, but only
    // when it was asked for.
    return !genericInertia || inertia_.Compile();
}

// Framebuffer i joins field_[i] and spring_[i], so one draw writes both halves of the same member.
// The textures must already exist. On failure both framebuffers are deleted and zeroed, which is
// how Run knows to use two draws.
bool PhysicsField::MakeBothOutputFramebuffers() {
    bool ok = true;
    glGenFramebuffers(2, bothOutputs_);
    for (int i = 0; i < 2; ++i) {
        ffglex::ScopedFBOBinding binding(bothOutputs_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, field_[i].GetTextureID(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, spring_[i].GetTextureID(), 0);
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        // The draw buffer list belongs to the framebuffer, and a new one writes attachment 0 only;
        // without this call the second output would be lost.
        glDrawBuffers(2, buffers);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
        glDeleteFramebuffers(2, bothOutputs_);
        bothOutputs_[0] = bothOutputs_[1] = 0;
    }
    return ok;
}

// Makes both members of each pair and clears them, so the first run reads zeros. index_ need not
// be reset, because either member is then a valid starting point. A failure in a required target
// releases everything, while a failure in the optional ones does not change the answer.
bool PhysicsField::Allocate(int width, int height, bool genericInertia) {
    ReleaseTargets();
    warm_.Restart();
    if (width <= 0 || height <= 0) return false;
    for (int i = 0; i < 2; ++i) {
        bool made = field_[i].Initialise(GLuint(width), GLuint(height), GL_RGBA16F) &&
                    spring_[i].Initialise(GLuint(width), GLuint(height), GL_RGBA16F);
        // There is a single inertia_ for both members, so it is allocated in the first round only.
        if (made && i == 0 && genericInertia) made = inertia_.Allocate(width, height);
        if (!made) {
            ReleaseTargets();
            return false;
        }
        ClearTarget(field_[i]);
        ClearTarget(spring_[i]);
    }
    // Only shortcuts: the pass runs without them.
    if (MakeBothOutputFramebuffers()) MakeDifferencesTargets(width, height);
    return true;
}

// Makes the grid that RunDifferences fills: the field plus a margin on every side. With a margin
// of 4, for example, a 480-wide field would get a 488-wide grid. A partial result is undone
// completely, so a nonzero differencesAndRing_ means that both textures exist.
bool PhysicsField::MakeDifferencesTargets(int width, int height) {
    const GLuint gridW = GLuint(width + 2 * kPhysicsDifferencesMargin);
    const GLuint gridH = GLuint(height + 2 * kPhysicsDifferencesMargin);
    bool ok = differences_.Initialise(gridW, gridH, GL_RGBA32F) && ring_.Initialise(gridW, gridH, GL_RGBA16F);
    if (ok) {
        glGenFramebuffers(1, &differencesAndRing_);
        // This binding ends with the block, before the failure path below may delete the
        // framebuffer.
        ffglex::ScopedFBOBinding binding(differencesAndRing_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, differences_.GetTextureID(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, ring_.GetTextureID(), 0);
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, buffers);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
        // Only a shortcut: the pass reads the signal directly without it.
        if (differencesAndRing_) glDeleteFramebuffers(1, &differencesAndRing_);
        differencesAndRing_ = 0;
        differences_.Release();
        ring_.Release();
    }
    return ok;
}

// Tests the required targets only; the optional ones are checked where Run chooses its route.
bool PhysicsField::HasTargets() const {
    return field_[0].GetGLID() && field_[1].GetGLID() && spring_[0].GetGLID() && spring_[1].GetGLID();
}

bool PhysicsField::Run(const FieldFrame& frame, GLuint maskFieldTexture, float dt, float inertia, bool oneDraw,
                       bool readDifferences) {
    readDifferencesLastRun_ = false;
    if (!HasTargets() || !IsCompiled() || !frame.quad) return false;
    // The member to write: 1 when index_ is 0, and 0 when it is 1.
    const int other = 1 - index_;
    // Each member has its own framebuffer, so the one about to be written is the one tested.
    const bool single = oneDraw && bothOutputsProgram_.IsReady() && bothOutputs_[other] != 0;
    // Builds on the one-draw route, so it needs everything that route needs. The grid must also
    // match this frame's size plus its margins, since the uv mappings below are worked out from
    // both sizes.
    const bool fromDifferences = single && readDifferences && differencesProgram_.IsReady() &&
                                 fromDifferencesProgram_.IsReady() && differencesAndRing_ != 0 &&
                                 int(differences_.GetWidth()) == frame.width + 2 * kPhysicsDifferencesMargin &&
                                 int(differences_.GetHeight()) == frame.height + 2 * kPhysicsDifferencesMargin;
    ffglex::FFGLShader& program = fromDifferences ? fromDifferencesProgram_ : single ? bothOutputsProgram_ : program_;
    {
        ffglex::ScopedViewport savedViewport;
        ffglex::SetViewport(0, 0, frame.width, frame.height);
        if (fromDifferences) {
            // Here spring_ is on unit 1 and field_ on unit 2, the reverse of the main draw below;
            // RunDifferences sets its samplers to match. The scope ends before the main draw binds
            // its own textures.
            ScopedPassTextures textures{maskFieldTexture, spring_[index_].GetTextureID(), field_[index_].GetTextureID()};
            RunDifferences(frame);
        }
        // Each program's uniforms are set while it is bound.
        auto setUniforms = [&](ffglex::FFGLShader& p) {
            p.Set("fieldTex", 0);
            p.Set("physTex", 1);
            p.Set("physVTex", 2);
            p.Set("fieldTexel", 1.0f / float(frame.width), 1.0f / float(frame.height));
            p.Set("dt", dt);
            p.Set("warm", warm_.Uniform());
            p.Set("inertia", inertia);
        };
        ffglex::ScopedShaderBinding binding(program.GetGLID());
        setUniforms(program);
        // All inputs come from index_, the member that is not drawn to. On the other two routes,
        // units 3 and 4 get texture 0, and those programs are given no sampler for them.
        ScopedPassTextures textures{maskFieldTexture, field_[index_].GetTextureID(), spring_[index_].GetTextureID(),
                                    fromDifferences ? differences_.GetTextureID() : 0u,
                                    fromDifferences ? ring_.GetTextureID() : 0u};
        if (fromDifferences) {
            const float m = float(kPhysicsDifferencesMargin);
            const float gridW = float(differences_.GetWidth()), gridH = float(differences_.GetHeight());
            program.Set("diffTex", 3);
            program.Set("ringTex", 4);
            // Scale and offset from field uv to grid uv. With width 480 and a margin of 4 the grid
            // is 488 wide, so uv 0 maps to 4/488 and uv 1 to 484/488, leaving the margin outside.
            program.Set("diffFromField", float(frame.width) / gridW, float(frame.height) / gridH, m / gridW, m / gridH);
        }
        if (fromDifferences)
            RunOneDrawFromDifferences(frame, other);
        else if (single)
            RunOneDraw(frame, other);
        else
            RunTwoDraws(frame, other);
    }
    // Switched only after every draw, because the inputs and the outputs were both chosen by the
    // old index_.
    index_ = other;
    warm_.Advance();
    readDifferencesLastRun_ = fromDifferences;
    return true;
}

// Fills differences_ and ring_ in one draw. Run must have bound the three inputs to units 0 to 2
// already, and must call this before the main draw samples the results.
void PhysicsField::RunDifferences(const FieldFrame& frame) {
    const int gridW = int(differences_.GetWidth()), gridH = int(differences_.GetHeight());
    const float m = float(kPhysicsDifferencesMargin);
    ffglex::ScopedShaderBinding binding(differencesProgram_.GetGLID());
    differencesProgram_.Set("fieldTex", 0);
    differencesProgram_.Set("physVTex", 1);
    differencesProgram_.Set("physTex", 2);
    differencesProgram_.Set("fieldTexel", 1.0f / float(frame.width), 1.0f / float(frame.height));
    // The inverse of diffFromField in Run. With the same 480, 4 and 488, grid uv 4/488 gives 4/480
    // - 4/480 = 0, the field's left edge; grid uv 0 gives -4/480, which lies in the margin.
    differencesProgram_.Set("fieldFromGrid", float(gridW) / float(frame.width), float(gridH) / float(frame.height),
                            -m / float(frame.width), -m / float(frame.height));
    // Two draw buffers: the differences and the ring's copy.
    ffglex::ScopedOffscreenState offscreenState(2);
    ffglex::ScopedFBOBinding target(differencesAndRing_);
    // The grid is wider than the field; the caller's field-size viewport comes back after.
    ffglex::ScopedViewport fieldViewport;
    ffglex::SetViewport(0, 0, gridW, gridH);
    frame.quad->Draw();
}

// Copies the current members of another field into the current members here, whichever index each
// side is at. Both fields should have the same size, as the source size is used for both
// rectangles of the blit.
bool PhysicsField::CopyStateForTesting(const PhysicsField& other) {
    if (!HasTargets() || !other.HasTargets()) return false;
    // A blit needs different read and draw framebuffers, so the two bindings are saved and put
    // back separately.
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    const ffglex::FFGLFBO* from[2] = {&other.field_[other.index_], &other.spring_[other.index_]};
    const ffglex::FFGLFBO* to[2] = {&field_[index_], &spring_[index_]};
    for (int k = 0; k < 2; ++k) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from[k]->GetGLID());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to[k]->GetGLID());
        const GLint w = GLint(from[k]->GetWidth()), h = GLint(from[k]->GetHeight());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    // The warm-up is part of the state: with a different count, the next run would get another
    // warm value and could differ despite equal textures.
    warm_ = other.warm_;
    return true;
}

// Writes spring_ and then field_ with the same program, told apart by stage. Both draws sample the
// old member that Run bound, so the second does not see what the first wrote. Run must have
// program_ bound, since stage is set here.
void PhysicsField::RunTwoDraws(const FieldFrame& frame, int other) {
    {
        ffglex::ScopedFBOBinding binding(spring_[other].GetGLID());
        program_.Set("stage", 0.0f);
        frame.quad->Draw();
    }
    {
        ffglex::ScopedFBOBinding binding(field_[other].GetGLID());
        program_.Set("stage", 1.0f);
        frame.quad->Draw();
    }
}

// Relies on Run for the bound program, its uniforms, the textures and the viewport; only the
// output framebuffer is chosen here.
void PhysicsField::RunOneDraw(const FieldFrame& frame, int other) {
    // Two draw buffers: the field and the spring.
    ffglex::ScopedOffscreenState offscreenState(2);
    ffglex::ScopedFBOBinding binding(bothOutputs_[other]);
    frame.quad->Draw();
}

void PhysicsField::RunOneDrawFromDifferences(const FieldFrame& frame, int other) {
    // Two draw buffers: the field and the spring. The grid covers the border too, so the
    // whole field is one draw.
    ffglex::ScopedOffscreenState offscreenState(2);
    ffglex::ScopedFBOBinding binding(bothOutputs_[other]);
    frame.quad->Draw();
}

// Needs Compile and Allocate to have been called with genericInertia, as inertia_ is not set up
// otherwise.
bool PhysicsField::RunInertiaFilter(const FieldFrame& frame, float aspYX) {
    if (!frame.quad) return false;
    return inertia_.Run(*frame.quad, Texture(), aspYX);
}

// Copies the newest field_ member into a two-channel texture that is made on first use. It answers
// false while the program is still building or after it failed, and displacement_ then keeps its
// earlier contents, so callers must check the answer.
bool PhysicsField::CopyDisplacement(const FieldFrame& frame) {
    if (!frame.quad || !HasTargets()) return false;
    if (StartPassProgram(displacementProgram_, kDisplacementCopyFS, displacementFailed_) != ffglex::BuildState::kReady)
        return false;
    // Run has already switched index_, so this is the member it wrote last.
    const ffglex::FFGLFBO& source = field_[index_];
    if (displacement_.GetGLID() &&
        (displacement_.GetWidth() != source.GetWidth() || displacement_.GetHeight() != source.GetHeight()))
        displacement_.Release();
    // RG16F takes 4 bytes per texel against 8 for the RGBA16F source, and keeps only its r and g.
    if (!displacement_.GetGLID() && !displacement_.Initialise(source.GetWidth(), source.GetHeight(), GL_RG16F))
        return false;
    ffglex::ScopedViewport savedViewport;
    ffglex::SetViewport(0, 0, GLsizei(source.GetWidth()), GLsizei(source.GetHeight()));
    ffglex::ScopedFBOBinding binding(displacement_.GetGLID());
    ffglex::ScopedShaderBinding program(displacementProgram_.GetGLID());
    displacementProgram_.Set("physTex", 0);
    ScopedPassTextures textures{source.GetTextureID()};
    frame.quad->Draw();
    return true;
}

// Deletes the framebuffers before the textures attached to them and zeroes their ids, so the tests
// in Run fail until Allocate is called again. Programs are kept, so a size change needs no new
// Compile.
void PhysicsField::ReleaseTargets() {
    if (bothOutputs_[0] || bothOutputs_[1]) glDeleteFramebuffers(2, bothOutputs_);
    bothOutputs_[0] = bothOutputs_[1] = 0;
    for (int i = 0; i < 2; ++i) {
        field_[i].Release();
        spring_[i].Release();
    }
    if (differencesAndRing_) glDeleteFramebuffers(1, &differencesAndRing_);
    differencesAndRing_ = 0;
    differences_.Release();
    ring_.Release();
    displacement_.Release();
    inertia_.ReleaseTarget();
}

void PhysicsField::Release() {
    ReleaseTargets();
    inertia_.Release();
    program_.FreeGLResources();
    bothOutputsProgram_.FreeGLResources();
    differencesProgram_.FreeGLResources();
    fromDifferencesProgram_.FreeGLResources();
    displacementProgram_.FreeGLResources();
    // Lets the copy program be started again after a teardown, even if it failed before.
    displacementFailed_ = false;
}

}  // namespace fields
