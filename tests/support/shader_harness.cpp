/*
 * Takes a render request through a fixed sequence: find or compile the program, make a float
 * target and a quad, reset and set the uniforms, upload the textures, draw, read back and clean
 * up. Programs outlive the call in a cache, while textures, target and quad belong to one render.
 * Because a cached program carries its old uniform values, the reset has to come before the
 * request's values are set.
 */
#include "tests/support/shader_harness.h"

#include "tests/support/pixel_digests.h"

#include "ffgl/fbo.h"
#include "ffgl/scoped_bindings.h"
#include "ffgl/screen_quad.h"
#include "ffgl/shader.h"
#include "platform/gl_api.h"

#include <memory>
#include <utility>

namespace testsupport {
namespace {

// One reference per distinct text for the life of the process keeps programs in the
// cache between renders; without it every Render would compile again.
ffglex::FFGLShader* ProgramFor(const std::string& vertex, const std::string& fragment) {
    // The context is part of the key because a program name means nothing in an unrelated context.
    static std::map<std::pair<const void*, std::string>, std::unique_ptr<ffglex::FFGLShader>> held;
    // The separator keeps the pairs "ab" + "c" and "a" + "bc" from sharing a key.
    auto key = std::make_pair(platform::CurrentGLContext(), vertex + '\x01' + fragment);
    auto found = held.find(key);
    if (found != held.end()) return found->second.get();
    auto shader = std::make_unique<ffglex::FFGLShader>();
    // A failure is not stored, so asking for the same broken text again compiles it again.
    if (!shader->Compile(vertex, fragment)) return nullptr;
    return held.emplace(key, std::move(shader)).first->second.get();
}

// Leaves the new texture bound to whichever unit is active, so the caller must select the unit
// first. The caller also owns the returned name and has to delete it.
GLuint UploadTexture(const TextureInput& input) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = input.nearest ? GL_NEAREST : GL_LINEAR;
    // GL's default minifying filter expects mipmaps; with only level 0 present the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Bytes win when both arrays are filled. With neither, the float texture gets storage but
    // undefined contents.
    if (!input.rgba8.empty())
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, input.width, input.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     input.rgba8.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, input.width, input.height, 0, GL_RGBA, GL_FLOAT,
                     input.rgba.empty() ? nullptr : input.rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return texture;
}

// Spare unit holding a 1 × 1 transparent-black texture; samplers the request does not
// bind read it, so they see (0, 0, 0, 0) rather than whatever sits on unit 0.
constexpr int kEmptyUnit = 15;

// A cached program keeps the uniform values of its previous render; every active uniform
// goes back to 0 (samplers to the empty unit) so each render starts from GL's defaults.
void ResetUniforms(GLuint program) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    static const float zeros[4 * 64] = {};
    for (GLint i = 0; i < count; ++i) {
        GLchar name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof(name), &length, &size, &type, name);
        GLint location = glGetUniformLocation(program, name);
        // Uniforms inside a block and built-in ones have no location and cannot be set this way.
        if (location < 0) continue;
        // Array uniforms are reported with their element count; the cap keeps the upload within
        // the 64 vec4s of zeros.
        GLsizei n = GLsizei(size < 64 ? size : 64);
        switch (type) {
            case GL_FLOAT: glUniform1fv(location, n, zeros); break;
            case GL_FLOAT_VEC2: glUniform2f(location, 0.0f, 0.0f); break;
            case GL_FLOAT_VEC3: glUniform3f(location, 0.0f, 0.0f, 0.0f); break;
            case GL_FLOAT_VEC4: glUniform4fv(location, n, zeros); break;
            case GL_INT:
            case GL_BOOL: glUniform1i(location, 0); break;
            case GL_SAMPLER_2D: glUniform1i(location, kEmptyUnit); break;
            default: break;
        }
    }
}

void SetUniforms(ffglex::FFGLShader& shader, const RenderRequest& r) {
    // The defaults are skipped, not overwritten, when the request has its own value under the same
    // name.
    if (!r.vec2s.count("resolution")) shader.Set("resolution", float(r.width), float(r.height));
    if (!r.vec2s.count("maxUV")) shader.Set("maxUV", 1.0f, 1.0f);
    for (const auto& [name, v] : r.floats) shader.Set(name.c_str(), v);
    for (const auto& [name, v] : r.vec2s) shader.Set(name.c_str(), v[0], v[1]);
    for (const auto& [name, v] : r.vec3s) shader.Set(name.c_str(), v[0], v[1], v[2]);
    for (const auto& [name, v] : r.vec4s) shader.Set(name.c_str(), v[0], v[1], v[2], v[3]);
    for (const auto& [name, v] : r.ints) shader.Set(name.c_str(), v);
}

}  // namespace

TextureInput SolidTexture(const std::string& sampler, int unit, const Rgba& colour, int width, int height) {
    TextureInput t;
    t.sampler = sampler;
    t.unit = unit;
    t.width = width;
    t.height = height;
    for (int i = 0; i < width * height; ++i) t.rgba.insert(t.rgba.end(), colour.begin(), colour.end());
    return t;
}

// Coordinates are not checked, so they must lie inside the picture. In a picture 4 wide, (2, 1)
// starts at float (1 * 4 + 2) * 4 = 24.
Rgba RenderResult::At(int x, int y) const {
    std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool Compiles(const std::string& fragment, const std::string& vertex) {
    return ProgramFor(vertex, fragment) != nullptr;
}

// An early return leaves ok false, the size 0 and rgba empty, so callers have to check ok before
// they use At.
RenderResult Render(const RenderRequest& request) {
    RenderResult result;
    ffglex::FFGLShader* shader = ProgramFor(request.vertex, request.fragment);
    if (!shader) return result;

    ffglex::FFGLFBO target;
    if (!target.Initialise(GLuint(request.width), GLuint(request.height), GL_RGBA32F)) return result;
    ffglex::FFGLScreenQuad quad;
    if (!quad.Initialise()) {
        target.Release();
        return result;
    }

    std::vector<GLuint> textures;
    {
        // The block limits the scoped bindings: the earlier framebuffer, viewport and program
        // state come back before the target is released below.
        ffglex::ScopedFBOBinding fboBinding(target.GetGLID());
        ffglex::ScopedViewport viewport;
        glViewport(0, 0, request.width, request.height);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        ffglex::ScopedShaderBinding programBinding(shader->GetGLID());
        ResetUniforms(shader->GetGLID());
        SetUniforms(*shader, request);
        TextureInput empty = SolidTexture("", kEmptyUnit, {0.0f, 0.0f, 0.0f, 0.0f});
        glActiveTexture(GL_TEXTURE0 + GLenum(kEmptyUnit));
        textures.push_back(UploadTexture(empty));
        for (const TextureInput& input : request.textures) {
            glActiveTexture(GL_TEXTURE0 + GLenum(input.unit));
            textures.push_back(UploadTexture(input));
            // Set after the reset, which pointed every 2D sampler at the empty unit; samplers not
            // listed here stay there.
            shader->Set(input.sampler.c_str(), input.unit);
        }
        glActiveTexture(GL_TEXTURE0);
        quad.Draw();

        // Four floats per pixel, so a 4 × 1 render reads and records 16 floats, or 64 bytes.
        result.rgba.assign(std::size_t(request.width) * std::size_t(request.height) * 4, 0.0f);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, request.width, request.height, GL_RGBA, GL_FLOAT, result.rgba.data());
        RecordPixels(result.rgba.data(), result.rgba.size() * sizeof(float));

        // Unbinds on each unit that was used, so later code does not find these textures still
        // attached.
        for (const TextureInput& input : request.textures) {
            glActiveTexture(GL_TEXTURE0 + GLenum(input.unit));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0 + GLenum(kEmptyUnit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
    quad.Release();
    target.Release();

    // GL keeps an error until it is read, so one still pending from before this call also makes ok
    // false, even though the pixels have been filled in.
    result.ok = glGetError() == GL_NO_ERROR;
    result.width = request.width;
    result.height = request.height;
    return result;
}

}  // namespace testsupport
