/*
 * Puts a plugin through repeated short instance lives on one shared set of GL surfaces and stops
 * at the first that fails. The picture is uploaded once; OneLifetime then creates an instance,
 * applies the settings, draws, and destroys the instance as it returns. The GL error state is
 * shared by all lives, so it must be clear before the first.
 */
#include "tools/ffgl-render/lifetime_check.h"

#include "platform/gl_api.h"
#include "tools/ffgl-render/gl_surfaces.h"

#include <cstdio>

namespace ffglrender {
namespace {

std::string Hex(GLenum code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

bool OneLifetime(const PluginLibrary& library, const std::vector<ParameterSetting>& settings,
                 GlSurfaces& surfaces, std::string* error) {
    auto instance = PluginInstance::Create(library, surfaces.Width(), surfaces.Height(), error);
    if (!instance) return false;
    for (const ParameterSetting& s : settings) {
        if (s.isText) instance->SetText(s.index, s.text);
        else instance->SetFloat(s.index, s.value);
    }
    instance->SetTime(0.0);
    // Clears what the previous life drew before this one draws.
    surfaces.BindOutput();
    if (!instance->Process(surfaces.InputTexture(), surfaces.Width(), surfaces.Height(),
                           surfaces.OutputFramebuffer())) {
        *error = "the plugin failed to process a frame";
        return false;
    }
    return true;
}

}  // namespace

bool CheckInstanceLifetimes(const PluginLibrary& library, const std::vector<ParameterSetting>& settings,
                            const Image& premultiplied, int lifetimes, std::string* error) {
    GlSurfaces surfaces;
    if (!surfaces.Create(premultiplied.width, premultiplied.height, GlSurfaces::Format::kRgba8, error)) return false;
    surfaces.UploadInput(premultiplied);
    // An error already pending here would otherwise be blamed on the first instance.
    bool ok = glGetError() == GL_NO_ERROR;
    if (!ok) *error = "GL reported an error before the first instance was made";
    for (int i = 1; ok && i <= lifetimes; ++i) {
        std::string reason;
        ok = OneLifetime(library, settings, surfaces, &reason);
        // Read after the instance is gone, so errors from de-instantiation count as well.
        const GLenum pending = glGetError();
        // A failure reported by OneLifetime keeps its own message; the GL error becomes the reason
        // only when the life otherwise succeeded.
        if (ok && pending != GL_NO_ERROR) {
            ok = false;
            reason = "GL error " + Hex(pending) + " was left pending";
        }
        if (!ok) *error = "instance lifetime " + std::to_string(i) + " of " + std::to_string(lifetimes) + ": " + reason;
    }
    // Reached after success and failure alike, while the context is still current.
    surfaces.Release();
    return ok;
}

}  // namespace ffglrender
