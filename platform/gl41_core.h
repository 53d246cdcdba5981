// What an OpenGL 4.1 core context provides of the GL the plugin uses: every function of
// gl_api.h and every texture format the plugin renders to or samples, each with the GL
// version that brought it and where the OpenGL 4.1 core profile document defines it.
//
// A Mac offers no newer context than 4.1 core, so this is all the Mac build may call: its
// GL lookup hands out nothing else (gl_proc_lookup_macos.cpp), and the tests hold the
// function lists of gl_api.h and the formats the plugin creates against these tables, so
// a call or a format from a later GL fails there before it reaches a Mac.
#pragma once

#include "platform/gl_api.h"

#include <cstddef>

namespace platform {

struct GL41CoreFunction {
    const char* name;   // as exported, "glBindFramebuffer"
    const char* since;  // the GL version whose core brought it, "3.0"
    const char* where;  // the section of the 4.1 core profile document that defines it
};

struct GL41TextureFormat {
    GLenum internalFormat;
    const char* name;  // "GL_RGBA16F"
    // Rendering to it must work: a framebuffer with it as colour attachment is complete.
    bool requiredRenderable;
    // Sampling it with GL_LINEAR filters; false for integer formats, whose textures are
    // incomplete unless both filters are GL_NEAREST.
    bool linearFilterable;
    const char* since;
    const char* where;
};

template <typename T>
struct TableView {
    const T* first;
    std::size_t count;
    const T* begin() const { return first; }
    const T* end() const { return first + count; }
};

TableView<GL41CoreFunction> GL41CoreFunctions();
TableView<GL41TextureFormat> GL41TextureFormats();

// The entry for a function name or an internal format; null when 4.1 core lacks it.
const GL41CoreFunction* FindGL41CoreFunction(const char* name);
const GL41TextureFormat* FindGL41TextureFormat(GLenum internalFormat);

}  // namespace platform
