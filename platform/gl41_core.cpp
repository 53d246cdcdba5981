/*
 * Answers whether a GL function or texture format is listed for a 4.1 core context, out of two
 * constant tables. Functions are keyed by exported name and formats by internal format value; the
 * lookups walk a table from the front and hand back the address of the matching row, while the two
 * views expose whole tables to callers that want to go through all rows. The tables are never
 * written and no GL call is made, so no context has to be current and the calls can come in any
 * order. A function newly added to the required list in gl_api.h needs a row here too.
 */
#include "platform/gl41_core.h"

#include <cstring>
#include <iterator>

namespace platform {
namespace {

// Sections are named by their titles in the OpenGL 4.1 core profile document (chapter
// number first), so that each can be found there by searching for the title.
const GL41CoreFunction kFunctions[] = {
    {"glActiveTexture", "1.3", "3.8 Texturing"},
    {"glAttachShader", "2.0", "2.11 Vertex Shaders: Program Objects"},
    {"glBeginQuery", "1.5", "2.15 Asynchronous Queries"},
    {"glBeginTransformFeedback", "3.0", "2.17 Transform Feedback"},
    {"glBindAttribLocation", "2.0", "2.11 Vertex Shaders: Vertex Attributes"},
    {"glBindBuffer", "1.5", "2.9 Buffer Objects"},
    {"glBindBufferBase", "3.0", "2.9 Buffer Objects"},
    {"glBindFramebuffer", "3.0", "4.4 Framebuffer Objects: Binding and Managing Framebuffer Objects"},
    {"glBindTexture", "1.1", "3.8 Texturing: Texture Objects"},
    {"glBindVertexArray", "3.0", "2.10 Vertex Array Objects"},
    {"glBlendEquationSeparate", "2.0", "4.1 Per-Fragment Operations: Blending"},
    {"glBlendFunc", "1.0", "4.1 Per-Fragment Operations: Blending"},
    {"glBlendFuncSeparate", "1.4", "4.1 Per-Fragment Operations: Blending"},
    {"glBlitFramebuffer", "3.0", "4.3 Reading and Copying Pixels: Copying Pixels"},
    {"glBufferData", "1.5", "2.9 Buffer Objects"},
    {"glCheckFramebufferStatus", "3.0", "4.4 Framebuffer Objects: Framebuffer Completeness"},
    {"glClear", "1.0", "4.2 Whole Framebuffer Operations: Clearing the Buffers"},
    {"glClearBufferfv", "3.0", "4.2 Whole Framebuffer Operations: Clearing the Buffers"},
    {"glClearColor", "1.0", "4.2 Whole Framebuffer Operations: Clearing the Buffers"},
    {"glColorMask", "1.0", "4.2 Whole Framebuffer Operations: Fine Control of Buffer Updates"},
    {"glColorMaski", "3.0", "4.2 Whole Framebuffer Operations: Fine Control of Buffer Updates"},
    {"glCompileShader", "2.0", "2.11 Vertex Shaders: Shader Objects"},
    {"glCreateProgram", "2.0", "2.11 Vertex Shaders: Program Objects"},
    {"glCreateShader", "2.0", "2.11 Vertex Shaders: Shader Objects"},
    {"glDeleteBuffers", "1.5", "2.9 Buffer Objects"},
    {"glDeleteFramebuffers", "3.0", "4.4 Framebuffer Objects: Binding and Managing Framebuffer Objects"},
    {"glDeleteProgram", "2.0", "2.11 Vertex Shaders: Program Objects"},
    {"glDeleteQueries", "1.5", "2.15 Asynchronous Queries"},
    {"glDeleteShader", "2.0", "2.11 Vertex Shaders: Shader Objects"},
    {"glDeleteTextures", "1.1", "3.8 Texturing: Texture Objects"},
    {"glDeleteVertexArrays", "3.0", "2.10 Vertex Array Objects"},
    {"glDepthFunc", "1.0", "4.1 Per-Fragment Operations: Depth Buffer Test"},
    {"glDepthMask", "1.0", "4.2 Whole Framebuffer Operations: Fine Control of Buffer Updates"},
    {"glDetachShader", "2.0", "2.11 Vertex Shaders: Program Objects"},
    {"glDisable", "1.0", "4.1 Per-Fragment Operations: Scissor Test (the capability's own section)"},
    {"glDisableVertexAttribArray", "2.0", "2.8 Vertex Arrays"},
    {"glDisablei", "3.0", "4.1 Per-Fragment Operations: Blending"},
    {"glDrawArrays", "1.1", "2.8 Vertex Arrays: Drawing Commands"},
    {"glDrawBuffers", "2.0", "4.2 Whole Framebuffer Operations: Selecting Buffers for Writing"},
    {"glEnable", "1.0", "4.1 Per-Fragment Operations: Scissor Test (the capability's own section)"},
    {"glEnableVertexAttribArray", "2.0", "2.8 Vertex Arrays"},
    {"glEnablei", "3.0", "4.1 Per-Fragment Operations: Blending"},
    {"glEndQuery", "1.5", "2.15 Asynchronous Queries"},
    {"glEndTransformFeedback", "3.0", "2.17 Transform Feedback"},
    {"glFinish", "1.0", "5.2 Flush and Finish"},
    {"glFlush", "1.0", "5.2 Flush and Finish"},
    {"glFramebufferTexture2D", "3.0", "4.4 Framebuffer Objects: Attaching Images to Framebuffer Objects"},
    {"glGenBuffers", "1.5", "2.9 Buffer Objects"},
    {"glGenFramebuffers", "3.0", "4.4 Framebuffer Objects: Binding and Managing Framebuffer Objects"},
    {"glGenQueries", "1.5", "2.15 Asynchronous Queries"},
    {"glGenTextures", "1.1", "3.8 Texturing: Texture Objects"},
    {"glGenVertexArrays", "3.0", "2.10 Vertex Array Objects"},
    {"glGetActiveUniform", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glGetBooleani_v", "3.0", "6.1 Querying GL State: Simple Queries"},
    {"glGetBooleanv", "1.0", "6.1 Querying GL State: Simple Queries"},
    {"glGetError", "1.0", "2.5 GL Errors"},
    {"glGetFloatv", "1.0", "6.1 Querying GL State: Simple Queries"},
    {"glGetIntegeri_v", "3.0", "6.1 Querying GL State: Simple Queries"},
    {"glGetIntegerv", "1.0", "6.1 Querying GL State: Simple Queries"},
    {"glGetProgramInfoLog", "2.0", "6.1 Querying GL State: Shader and Program Queries"},
    {"glGetProgramiv", "2.0", "6.1 Querying GL State: Shader and Program Queries"},
    {"glGetQueryObjectiv", "1.5", "6.1 Querying GL State: Asynchronous Queries"},
    {"glGetQueryObjectui64v", "3.3", "6.1 Querying GL State: Asynchronous Queries"},
    {"glGetShaderInfoLog", "2.0", "6.1 Querying GL State: Shader and Program Queries"},
    {"glGetShaderiv", "2.0", "6.1 Querying GL State: Shader and Program Queries"},
    {"glGetString", "1.0", "6.1 Querying GL State: String Queries"},
    {"glGetStringi", "3.0", "6.1 Querying GL State: String Queries"},
    {"glGetTexImage", "1.0", "6.1 Querying GL State: Texture Queries"},
    {"glGetTexLevelParameteriv", "1.0", "6.1 Querying GL State: Enumerated Queries"},
    {"glGetTexParameteriv", "1.0", "6.1 Querying GL State: Enumerated Queries"},
    {"glGetUniformLocation", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glIsBuffer", "1.5", "6.1 Querying GL State: Buffer Object Queries"},
    {"glIsEnabled", "1.0", "6.1 Querying GL State: Simple Queries"},
    {"glIsEnabledi", "3.0", "6.1 Querying GL State: Simple Queries"},
    {"glIsFramebuffer", "3.0", "6.1 Querying GL State: Framebuffer Object Queries"},
    {"glIsProgram", "2.0", "6.1 Querying GL State: Shader and Program Queries"},
    {"glIsQuery", "1.5", "6.1 Querying GL State: Asynchronous Queries"},
    {"glIsShader", "2.0", "6.1 Querying GL State: Shader and Program Queries"},
    {"glIsTexture", "1.1", "6.1 Querying GL State: Texture Queries"},
    {"glIsVertexArray", "3.0", "6.1 Querying GL State: Vertex Array Object Queries"},
    {"glLinkProgram", "2.0", "2.11 Vertex Shaders: Program Objects"},
    {"glPixelStorei", "1.0", "3.7 Pixel Rectangles: Pixel Storage Modes and Pixel Buffer Objects"},
    {"glQueryCounter", "3.3", "5.1 Timer Queries"},
    {"glReadPixels", "1.0", "4.3 Reading and Copying Pixels: Reading Pixels"},
    {"glScissor", "1.0", "4.1 Per-Fragment Operations: Scissor Test"},
    {"glShaderSource", "2.0", "2.11 Vertex Shaders: Shader Objects"},
    {"glStencilFunc", "1.0", "4.1 Per-Fragment Operations: Stencil Test"},
    {"glTexImage2D", "1.0", "3.8 Texturing: Texture Image Specification"},
    {"glTexParameteri", "1.0", "3.8 Texturing: Texture Parameters"},
    {"glTexSubImage2D", "1.1", "3.8 Texturing: Alternate Texture Image Specification Commands"},
    {"glTransformFeedbackVaryings", "3.0", "2.11 Vertex Shaders: Output Variables"},
    {"glUniform1f", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUniform1fv", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUniform1i", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUniform2f", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUniform3f", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUniform4f", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUniform4fv", "2.0", "2.11 Vertex Shaders: Uniform Variables"},
    {"glUseProgram", "2.0", "2.11 Vertex Shaders: Program Objects"},
    {"glVertexAttribPointer", "2.0", "2.8 Vertex Arrays"},
    {"glViewport", "1.0", "2.14 Fixed-Function Vertex Transformations: Controlling the Viewport"},
};

// Every one of these is in the list of texture and renderbuffer colour formats that an
// implementation must support ("Required Texture Formats" in 3.8 Texturing), which makes
// it colour-renderable for framebuffer completeness ("Required Framebuffer Formats" in 4.4
// Framebuffer Objects). Normalised and floating-point formats filter linearly; an integer
// texture is incomplete under GL_LINEAR ("Texture Completeness" in 3.8 Texturing).
const GL41TextureFormat kFormats[] = {
    {GL_RGBA8, "GL_RGBA8", true, true, "1.1", "3.8 Texturing: Texture Image Specification, Required Texture Formats"},
    {GL_R8, "GL_R8", true, true, "3.0", "3.8 Texturing: Texture Image Specification, Required Texture Formats"},
    {GL_R16F, "GL_R16F", true, true, "3.0", "3.8 Texturing: Texture Image Specification, Required Texture Formats"},
    {GL_RG16F, "GL_RG16F", true, true, "3.0", "3.8 Texturing: Texture Image Specification, Required Texture Formats"},
    {GL_RGBA16F, "GL_RGBA16F", true, true, "3.0", "3.8 Texturing: Texture Image Specification, Required Texture Formats"},
    {GL_RGBA32F, "GL_RGBA32F", true, true, "3.0", "3.8 Texturing: Texture Image Specification, Required Texture Formats"},
    {GL_RGBA32UI, "GL_RGBA32UI", true, false, "3.0",
     "3.8 Texturing: Texture Image Specification, Required Texture Formats; Texture Completeness (integer: GL_NEAREST only)"},
};

}  // namespace

// The count comes from the array's type, so a new row is included without a second edit. The
// braces fill the view's fields in their declared order, first and then count. The view owns
// nothing: it points at a table with static storage, so it can be copied freely and kept as long
// as the program runs.
TableView<GL41CoreFunction> GL41CoreFunctions() { return {kFunctions, std::size(kFunctions)}; }

// Built the same way from the format table. With its seven rows the view has count 7, so a
// range-for runs from first up to, but not including, first + 7. Callers get const rows and cannot
// change what the lookup below will find.
TableView<GL41TextureFormat> GL41TextureFormats() { return {kFormats, std::size(kFormats)}; }

// Compares whole names, case included: "glBlendFunc" finds its own row and never the one of
// "glBlendFuncSeparate". The names are string literals, so the macros of gl_api.h, which turn
// glBlendFunc into fx_glBlendFunc, do not touch them; a caller must pass the plain GL name, not
// the fx_ one.
const GL41CoreFunction* FindGL41CoreFunction(const char* name) {
    // strcmp must not be given a null pointer, so a null name is answered like an unknown one.
    if (!name) return nullptr;
    // The loop variable has to stay a reference: the address returned is that of the table row,
    // whereas a copy would be gone once the function returns. The rows happen to be in byte order,
    // with glDisableVertexAttribArray before glDisablei because 'V' sorts before 'i', but this
    // scan does not depend on it, so a row in another place is still found.
    for (const GL41CoreFunction& f : kFunctions)
        if (std::strcmp(f.name, name) == 0) return &f;
    // Null says that the table has no row of that name, and the caller must test for it before
    // reading since or where. glMaxShaderCompilerThreadsKHR ends here: gl_api.h declares it as
    // optional, but it has no row. So does glDrawElements, which 4.1 core has but the table does
    // not list.
    return nullptr;
}

// The key is the sized internal format a texture is created with, not the format of the pixels
// handed over: GL_RGBA8 (0x8058) has a row, plain GL_RGBA (0x1908) has none. A value read back
// through GL_TEXTURE_INTERNAL_FORMAT arrives as a GLint and converts to GLenum unchanged.
const GL41TextureFormat* FindGL41TextureFormat(GLenum internalFormat) {
    // Again a reference, so that the pointer handed out leads into the table and stays valid. Each
    // format value occurs once, so the first match is the only one.
    for (const GL41TextureFormat& f : kFormats)
        if (f.internalFormat == internalFormat) return &f;
    // Zero, or whatever else has no row, ends up here. Callers have to check for null before they
    // ask the row about rendering or linear filtering.
    return nullptr;
}

}  // namespace platform
