#include "fields/physics_field.h"

#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "fields/pass_support.h"
#include "fields/physics_field_fs.h"

namespace fields {

bool PhysicsField::Compile(bool genericInertia) {
    if (!CompilePassProgram(program_, kPhysicsFS,
                            {"fieldTex", "physTex", "physVTex", "fieldTexel", "dt", "warm", "inertia",
                             "stage"}))
        return false;
    return !genericInertia || inertia_.Compile();
}

bool PhysicsField::Allocate(int width, int height, bool genericInertia) {
    ReleaseTargets();
    warm_.Restart();
    if (width <= 0 || height <= 0) return false;
    for (int i = 0; i < 2; ++i) {
        bool made = field_[i].Initialise(GLuint(width), GLuint(height), GL_RGBA16F) &&
                    spring_[i].Initialise(GLuint(width), GLuint(height), GL_RGBA16F);
        if (made && i == 0 && genericInertia) made = inertia_.Allocate(width, height);
        if (!made) {
            ReleaseTargets();
            return false;
        }
        ClearTarget(field_[i]);
        ClearTarget(spring_[i]);
    }
    return true;
}

bool PhysicsField::HasTargets() const {
    return field_[0].GetGLID() && field_[1].GetGLID() && spring_[0].GetGLID() && spring_[1].GetGLID();
}

bool PhysicsField::Run(const FieldFrame& frame, GLuint maskFieldTexture, float dt, float inertia) {
    if (!HasTargets() || !IsCompiled() || !frame.quad) return false;
    const int other = 1 - index_;
    {
        ffglex::ScopedViewport savedViewport;
        glViewport(0, 0, frame.width, frame.height);
        ffglex::ScopedShaderBinding program(program_.GetGLID());
        program_.Set("fieldTex", 0);
        program_.Set("physTex", 1);
        program_.Set("physVTex", 2);
        program_.Set("fieldTexel", 1.0f / float(frame.width), 1.0f / float(frame.height));
        program_.Set("dt", dt);
        program_.Set("warm", warm_.Uniform());
        program_.Set("inertia", inertia);
        ScopedPassTextures textures{maskFieldTexture, field_[index_].GetTextureID(),
                                    spring_[index_].GetTextureID()};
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
    index_ = other;
    warm_.Advance();
    return true;
}

bool PhysicsField::RunInertiaFilter(const FieldFrame& frame, float aspYX) {
    if (!frame.quad) return false;
    return inertia_.Run(*frame.quad, Texture(), aspYX);
}

void PhysicsField::ReleaseTargets() {
    for (int i = 0; i < 2; ++i) {
        field_[i].Release();
        spring_[i].Release();
    }
    inertia_.ReleaseTarget();
}

void PhysicsField::Release() {
    ReleaseTargets();
    inertia_.Release();
    program_.FreeGLResources();
}

}  // namespace fields
