// OpenGL declarations used by the plugin, its tools and its tests.
//
// No system GL header is included: the constants and function types we use are
// declared here, and every function (OpenGL 1.1 ones included) is reached through a
// pointer that the loader fills at run time from whatever API made the current context
// (EGL or GLX on Linux, WGL on Windows, the OpenGL framework on macOS, whose newest context
// is 4.1 core: every function below must be in platform/gl41_core.cpp's table, which the
// tests hold these lists against). Code calls GL by its usual names; the names are
// macros for the loaded pointers, so nothing here clashes with a GL library that a host
// or a test program links.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// The calling convention is part of each function pointer's type. On 32-bit Windows the GL entry
// points remove their own arguments from the stack, so calling them through a plain pointer would
// leave the stack pointer wrong; 64-bit Windows has one convention and ignores the keyword.
#define FXGL_APIENTRY __stdcall
#else
#define FXGL_APIENTRY
#endif

// These types fix the binary interface to the driver, so their sizes must match what it was built
// with. Repeating an identical typedef is legal in C++, but a different underlying type would
// clash with another GL header in the same source file.
typedef unsigned int GLenum;
// One byte, so a query such as glGetBooleanv fills an array of GLboolean; the four flags of a
// colour mask take 4 bytes, not the 16 of four GLints.
typedef unsigned char GLboolean;
// Holds flags joined with |: GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT is 0x4000 | 0x0100 =
// 0x4100.
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef int GLint;
typedef unsigned int GLuint;
typedef int GLsizei;
typedef float GLfloat;
typedef double GLdouble;
typedef char GLchar;
// glGetString returns this unsigned type, so its result needs a cast before it can be used as a
// const char*.
typedef unsigned char GLubyte;
// As wide as a pointer, so a 64-bit build can name buffer sizes over 2 GiB. A long would not do,
// because it has 32 bits on 64-bit Windows.
typedef std::ptrdiff_t GLsizeiptr;
typedef std::ptrdiff_t GLintptr;
typedef int64_t GLint64;
typedef uint64_t GLuint64;

// Constants, by their GL names.
enum : GLenum {
    // These are enumerators, not macros, so #ifdef cannot test for them. Several share a value:
    // GL_NO_ERROR, GL_FALSE, GL_POINTS, GL_ZERO and GL_NONE are all 0, and one switch cannot have
    // two of them as cases.
    GL_NO_ERROR = 0,
    GL_FALSE = 0,
    GL_TRUE = 1,
    GL_POINTS = 0x0000,
    GL_TRIANGLES = 0x0004,
    // Each vertex after the second adds a triangle, so 4 vertices draw a quad as 2 triangles.
    // Transform feedback has no strip mode: it is begun with GL_TRIANGLES and records that quad as
    // 6 vertices.
    GL_TRIANGLE_STRIP = 0x0005,
    GL_ZERO = 0,
    GL_ONE = 1,
    // As source factor, paired with the next one as destination factor, this is the usual "over"
    // blend: a source alpha of 0.25 gives 0.25 * source + 0.75 * destination.
    GL_SRC_ALPHA = 0x0302,
    GL_ONE_MINUS_SRC_ALPHA = 0x0303,
    GL_DEPTH_BUFFER_BIT = 0x00000100,
    GL_COLOR_BUFFER_BIT = 0x00004000,
    // Names the buffer kind for glClearBufferfv, whose index then selects a single draw buffer. It
    // is not interchangeable with GL_COLOR_BUFFER_BIT, the mask bit for glClear.
    GL_COLOR = 0x1800,
    GL_CULL_FACE = 0x0B44,
    // Disabling the test also stops depth writes, whatever glDepthMask says. To write depth
    // without rejecting anything, keep it enabled and use GL_ALWAYS.
    GL_DEPTH_TEST = 0x0B71,
    // Reads back what glDepthMask set. The mask applies to glClear as well, so a depth clear has
    // no effect while it is GL_FALSE.
    GL_DEPTH_WRITEMASK = 0x0B72,
    GL_DEPTH_FUNC = 0x0B74,
    GL_NEVER = 0x0200,
    GL_LESS = 0x0201,
    GL_ALWAYS = 0x0207,
    GL_STENCIL_TEST = 0x0B90,
    // glGetIntegerv writes four values for this name (x, y, width, height), so the destination
    // must have room for four GLints.
    GL_VIEWPORT = 0x0BA2,
    // Kept per draw buffer. glEnable and glDisable set it for all of them at once, so code that
    // restores mixed states has to read with glIsEnabledi and write with glEnablei or glDisablei.
    GL_BLEND = 0x0BE2,
    // While this is enabled it takes the place of blending, even if GL_BLEND is on.
    GL_COLOR_LOGIC_OP = 0x0BF2,
    GL_SCISSOR_BOX = 0x0C10,
    // The scissor box limits more than drawing: glClear, glClearBufferfv and the destination of
    // glBlitFramebuffer are cut to it too. An inherited box therefore leaves part of a target
    // untouched.
    GL_SCISSOR_TEST = 0x0C11,
    GL_COLOR_CLEAR_VALUE = 0x0C22,
    // Four GLbooleans for each draw buffer. glGetBooleanv answers for draw buffer 0 alone;
    // glGetBooleani_v reads the others. Clears obey the mask as well.
    GL_COLOR_WRITEMASK = 0x0C23,
    // Start of each pixel row in client memory is rounded up to this many bytes: 1, 2, 4 or 8,
    // with 4 as default. A GL_RED row of 5 unsigned bytes thus takes 8 bytes at the default and 5
    // at alignment 1, and tightly packed data needs the latter.
    GL_UNPACK_ALIGNMENT = 0x0CF5,
    // The same rule for rows written by glReadPixels and glGetTexImage. A destination sized for
    // tight rows is overrun when the padding is not counted.
    GL_PACK_ALIGNMENT = 0x0D05,
    GL_MAX_TEXTURE_SIZE = 0x0D33,
    // Writes two GLints, width then height. glViewport silently clamps larger sizes instead of
    // reporting an error.
    GL_MAX_VIEWPORT_DIMS = 0x0D3A,
    GL_TEXTURE_2D = 0x0DE1,
    // Asked per mipmap level through glGetTexLevelParameteriv; a level that was never specified
    // answers 0.
    GL_TEXTURE_WIDTH = 0x1000,
    GL_TEXTURE_HEIGHT = 0x1001,
    GL_TEXTURE_INTERNAL_FORMAT = 0x1003,
    GL_BYTE = 0x1400,
    GL_UNSIGNED_BYTE = 0x1401,
    GL_INT = 0x1404,
    GL_UNSIGNED_INT = 0x1405,
    GL_FLOAT = 0x1406,
    // Two bytes per component, so a GL_RGBA pixel takes 8 bytes in client memory against 16 with
    // GL_FLOAT.
    GL_HALF_FLOAT = 0x140B,
    GL_RGB = 0x1907,
    // Describes the components of pixels in client memory. How the texture stores them is chosen
    // separately by a sized internal format such as GL_RGBA8 or GL_RGBA16F.
    GL_RGBA = 0x1908,
    GL_RED = 0x1903,
    GL_VENDOR = 0x1F00,
    GL_RENDERER = 0x1F01,
    GL_VERSION = 0x1F02,
    // A core profile rejects this name in glGetString with GL_INVALID_ENUM. There the extensions
    // are read one at a time: GL_NUM_EXTENSIONS gives the count and glGetStringi each name.
    GL_EXTENSIONS = 0x1F03,
    GL_NEAREST = 0x2600,
    GL_LINEAR = 0x2601,
    GL_TEXTURE_MAG_FILTER = 0x2800,
    // The default minification filter expects mipmaps. A texture with only level 0 stays
    // incomplete until this is set to GL_NEAREST or GL_LINEAR, or GL_TEXTURE_MAX_LEVEL is lowered
    // to 0.
    GL_TEXTURE_MIN_FILTER = 0x2801,
    GL_TEXTURE_WRAP_S = 0x2802,
    GL_TEXTURE_WRAP_T = 0x2803,
    // The default wrap mode: coordinate 1.25 reads at 0.25. With GL_LINEAR, samples near one
    // border also mix in texels of the opposite one, which GL_CLAMP_TO_EDGE prevents.
    GL_REPEAT = 0x2901,
    // Four bytes per texel, so a 1920 x 1080 target takes 8,294,400 bytes; GL_RGBA16F doubles that
    // and GL_RGBA32F makes it four times as much.
    GL_RGBA8 = 0x8058,
    GL_R8 = 0x8229,
    GL_RG16F = 0x822F,
    // Answers for the active texture unit only. Saving the binding of another unit means selecting
    // that unit first, and putting the active unit back afterwards.
    GL_TEXTURE_BINDING_2D = 0x8069,
    GL_CLAMP_TO_EDGE = 0x812F,
    GL_TEXTURE_BASE_LEVEL = 0x813C,
    GL_TEXTURE_MAX_LEVEL = 0x813D,
    // Unit n is GL_TEXTURE0 + n, so unit 3 is 0x84C3 for glActiveTexture. The sampler uniform
    // takes the bare number 3 instead.
    GL_TEXTURE0 = 0x84C0,
    // Returns the enum form, GL_TEXTURE0 + n, which can go straight back into glActiveTexture.
    GL_ACTIVE_TEXTURE = 0x84E0,
    GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS = 0x8B4D,
    GL_RGBA32F = 0x8814,
    GL_RGBA16F = 0x881A,
    // Reading the result waits until the GPU has finished the query. Asking
    // GL_QUERY_RESULT_AVAILABLE first lets a caller try again later instead of stalling.
    GL_QUERY_RESULT = 0x8866,
    GL_QUERY_RESULT_AVAILABLE = 0x8867,
    GL_ARRAY_BUFFER = 0x8892,
    // This binding belongs to the bound vertex array object, whereas GL_ARRAY_BUFFER belongs to
    // the context. Changing it with someone else's vertex array bound alters that object.
    GL_ELEMENT_ARRAY_BUFFER = 0x8893,
    GL_ARRAY_BUFFER_BINDING = 0x8894,
    GL_STATIC_DRAW = 0x88E4,
    // Measures between glBeginQuery and glEndQuery. Only one query of this target can be active at
    // a time, so such measurements cannot be nested.
    GL_TIME_ELAPSED = 0x88BF,
    // Recorded by glQueryCounter as a single moment. A duration is the difference of two of them,
    // so these spans may overlap or nest.
    GL_TIMESTAMP = 0x8E28,
    GL_FRAGMENT_SHADER = 0x8B30,
    GL_VERTEX_SHADER = 0x8B31,
    GL_GEOMETRY_SHADER = 0x8DD9,
    GL_COMPILE_STATUS = 0x8B81,
    GL_LINK_STATUS = 0x8B82,
    // The length counts the terminating null character, and is 0 when there is no log, so a buffer
    // of exactly this size holds the whole text.
    GL_INFO_LOG_LENGTH = 0x8B84,
    GL_CURRENT_PROGRAM = 0x8B8D,
    // Read and draw framebuffers are bound separately. Binding GL_FRAMEBUFFER sets both, so
    // restoring a state in which they differ takes one call for each target.
    GL_READ_FRAMEBUFFER_BINDING = 0x8CAA,
    GL_DRAW_FRAMEBUFFER_BINDING = 0x8CA6,
    GL_READ_FRAMEBUFFER = 0x8CA8,
    GL_DRAW_FRAMEBUFFER = 0x8CA9,
    // The one answer of glCheckFramebufferStatus that permits drawing; the call returns 0 if it
    // fails itself.
    GL_FRAMEBUFFER_COMPLETE = 0x8CD5,
    // Attachment points are consecutive, so point i is GL_COLOR_ATTACHMENT0 + i, as in 0x8CE0 + 3
    // = 0x8CE3.
    GL_COLOR_ATTACHMENT0 = 0x8CE0,
    GL_COLOR_ATTACHMENT1 = 0x8CE1,
    GL_COLOR_ATTACHMENT2 = 0x8CE2,
    GL_COLOR_ATTACHMENT3 = 0x8CE3,
    // In the list for glDrawBuffers it drops the fragment output at that position.
    GL_NONE = 0,
    // A blend equation that keeps the larger of source and destination per component and ignores
    // the blend factors.
    GL_MAX = 0x8008,
    GL_R16F = 0x822D,
    GL_RGBA32UI = 0x8D70,
    // Pixel transfers for GL_RGBA32UI must use this format with an integer type; plain GL_RGBA
    // raises GL_INVALID_OPERATION.
    GL_RGBA_INTEGER = 0x8D99,
    GL_FRAMEBUFFER = 0x8D40,
    GL_RENDERBUFFER = 0x8D41,
    // Core profile draws need a vertex array object bound; with 0 they fail with
    // GL_INVALID_OPERATION.
    GL_VERTEX_ARRAY_BINDING = 0x85B5,
    // Puts all recorded outputs into one buffer, while GL_SEPARATE_ATTRIBS gives each its own
    // binding index. The choice made in glTransformFeedbackVaryings takes effect at the next
    // glLinkProgram.
    GL_INTERLEAVED_ATTRIBS = 0x8C8C,
    GL_SEPARATE_ATTRIBS = 0x8C8D,
    GL_TRANSFORM_FEEDBACK_BUFFER = 0x8C8E,
    // Drops primitives after transform feedback has recorded them. Clears are ignored too while it
    // is on, so it must be turned off again before normal rendering.
    GL_RASTERIZER_DISCARD = 0x8C89,
    // Known from GL 3.0 on. An older context raises GL_INVALID_ENUM and leaves the variable as it
    // was, so initialise it before asking.
    GL_MAJOR_VERSION = 0x821B,
    GL_MINOR_VERSION = 0x821C,
    GL_CONTEXT_PROFILE_MASK = 0x9126,
    GL_PROGRAM_POINT_SIZE = 0x8642,
    GL_FUNC_ADD = 0x8006,
    GL_BLEND_SRC_RGB = 0x80C9,
    GL_BLEND_DST_RGB = 0x80C8,
    GL_BLEND_SRC_ALPHA = 0x80CB,
    GL_BLEND_DST_ALPHA = 0x80CA,
    GL_BLEND_EQUATION_RGB = 0x8009,
    GL_BLEND_EQUATION_ALPHA = 0x883D,
    GL_UNIFORM_BUFFER = 0x8A11,
    // While a buffer is bound here, the pointer given to glReadPixels is a byte offset into that
    // buffer. Reading to client memory needs binding 0.
    GL_PIXEL_PACK_BUFFER = 0x88EB,
    // Likewise for glTexImage2D: a null pointer means offset 0 of the bound buffer, and means "no
    // data" only when nothing is bound.
    GL_PIXEL_UNPACK_BUFFER = 0x88EC,
    // glGetActiveUniform takes indices from 0 to this count minus 1. An index is not a location;
    // that comes from glGetUniformLocation by name.
    GL_ACTIVE_UNIFORMS = 0x8B86,
    GL_FLOAT_VEC2 = 0x8B50,
    GL_FLOAT_VEC3 = 0x8B51,
    GL_FLOAT_VEC4 = 0x8B52,
    GL_BOOL = 0x8B56,
    GL_SAMPLER_2D = 0x8B5E,
    GL_NUM_EXTENSIONS = 0x821D,
    // Lets a shader or program be asked whether compiling or linking is done without waiting for
    // it, which GL_COMPILE_STATUS and GL_LINK_STATUS do.
    GL_COMPLETION_STATUS_KHR = 0x91B1,  // same value for the ARB form
};

// Every GL function the project calls: X(return type, name, parameter list).
#define FXGL_FUNCTIONS(X)                                                                          \
    X(void, glActiveTexture, (GLenum texture))                                                     \
    X(void, glAttachShader, (GLuint program, GLuint shader))                                       \
    X(void, glBeginQuery, (GLenum target, GLuint id))                                              \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name))              \
    X(void, glBindBuffer, (GLenum target, GLuint buffer))                                          \
    X(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer))                        \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer))                                \
    X(void, glBindTexture, (GLenum target, GLuint texture))                                        \
    X(void, glBindVertexArray, (GLuint array))                                                     \
    X(void, glBeginTransformFeedback, (GLenum primitiveMode))                                      \
    X(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha))                           \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor))                                         \
    X(void, glBlendFuncSeparate, (GLenum sr, GLenum dr, GLenum sa, GLenum da))                     \
    X(void, glBlitFramebuffer, (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0,  \
                                GLint dx1, GLint dy1, GLbitfield mask, GLenum filter))             \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))        \
    X(GLenum, glCheckFramebufferStatus, (GLenum target))                                           \
    X(void, glClear, (GLbitfield mask))                                                            \
    X(void, glClearBufferfv, (GLenum buffer, GLint drawbuffer, const GLfloat* value))              \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                            \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                     \
    X(void, glColorMaski, (GLuint buf, GLboolean r, GLboolean g, GLboolean b, GLboolean a))        \
    X(void, glCompileShader, (GLuint shader))                                                      \
    X(GLuint, glCreateProgram, (void))                                                             \
    X(GLuint, glCreateShader, (GLenum type))                                                       \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers))                                   \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers))                         \
    X(void, glDeleteProgram, (GLuint program))                                                     \
    X(void, glDeleteQueries, (GLsizei n, const GLuint* ids))                                       \
    X(void, glDeleteShader, (GLuint shader))                                                       \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures))                                 \
    X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays))                               \
    X(void, glDepthFunc, (GLenum func))                                                            \
    X(void, glDepthMask, (GLboolean flag))                                                         \
    X(void, glDetachShader, (GLuint program, GLuint shader))                                       \
    X(void, glDisable, (GLenum cap))                                                               \
    X(void, glDisablei, (GLenum cap, GLuint index))                                                \
    X(void, glDisableVertexAttribArray, (GLuint index))                                            \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count))                               \
    X(void, glDrawBuffers, (GLsizei n, const GLenum* bufs))                                        \
    X(void, glEnable, (GLenum cap))                                                                \
    X(void, glEnablei, (GLenum cap, GLuint index))                                                 \
    X(void, glEnableVertexAttribArray, (GLuint index))                                             \
    X(void, glEndQuery, (GLenum target))                                                           \
    X(void, glEndTransformFeedback, (void))                                                        \
    X(void, glFinish, (void))                                                                      \
    X(void, glFlush, (void))                                                                       \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget,           \
                                     GLuint texture, GLint level))                                 \
    X(void, glGenBuffers, (GLsizei n, GLuint * buffers))                                           \
    X(void, glGenFramebuffers, (GLsizei n, GLuint * framebuffers))                                 \
    X(void, glGenQueries, (GLsizei n, GLuint * ids))                                               \
    X(void, glGenTextures, (GLsizei n, GLuint * textures))                                         \
    X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays))                                       \
    X(void, glGetBooleanv, (GLenum pname, GLboolean * data))                                       \
    X(void, glGetBooleani_v, (GLenum target, GLuint index, GLboolean * data))                      \
    X(GLenum, glGetError, (void))                                                                  \
    X(void, glGetFloatv, (GLenum pname, GLfloat * data))                                           \
    X(void, glGetIntegerv, (GLenum pname, GLint * data))                                           \
    X(void, glGetIntegeri_v, (GLenum target, GLuint index, GLint * data))                          \
    X(void, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length,  \
                                 GLint * size, GLenum * type, GLchar * name))                      \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length,               \
                                  GLchar * infoLog))                                               \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params))                        \
    X(void, glGetQueryObjectiv, (GLuint id, GLenum pname, GLint * params))                         \
    X(void, glGetQueryObjectui64v, (GLuint id, GLenum pname, GLuint64 * params))                   \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length,                 \
                                 GLchar * infoLog))                                                \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params))                          \
    X(const GLubyte*, glGetString, (GLenum name))                                                  \
    X(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels)) \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params))  \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params))                    \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name))                           \
    X(GLboolean, glIsBuffer, (GLuint buffer))                                                      \
    X(GLboolean, glIsEnabled, (GLenum cap))                                                        \
    X(GLboolean, glIsEnabledi, (GLenum cap, GLuint index))                                         \
    X(GLboolean, glIsFramebuffer, (GLuint framebuffer))                                            \
    X(GLboolean, glIsProgram, (GLuint program))                                                    \
    X(GLboolean, glIsQuery, (GLuint id))                                                           \
    X(GLboolean, glIsShader, (GLuint shader))                                                      \
    X(GLboolean, glIsTexture, (GLuint texture))                                                    \
    X(GLboolean, glIsVertexArray, (GLuint array))                                                  \
    X(void, glLinkProgram, (GLuint program))                                                       \
    X(void, glPixelStorei, (GLenum pname, GLint param))                                            \
    X(void, glQueryCounter, (GLuint id, GLenum target))                                            \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,         \
                           GLenum type, void* pixels))                                             \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height))                          \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string,            \
                             const GLint* length))                                                 \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask))                                  \
    X(void, glTexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width,        \
                           GLsizei height, GLint border, GLenum format, GLenum type,                \
                           const void* pixels))                                                    \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param))                           \
    X(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset,            \
                              GLsizei width, GLsizei height, GLenum format, GLenum type,           \
                              const void* pixels))                                                 \
    X(void, glTransformFeedbackVaryings, (GLuint program, GLsizei count,                           \
                                          const GLchar* const* varyings, GLenum bufferMode))       \
    X(void, glUniform1f, (GLint location, GLfloat v0))                                             \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value))                   \
    X(void, glUniform1i, (GLint location, GLint v0))                                               \
    X(void, glUniform2f, (GLint location, GLfloat v0, GLfloat v1))                                 \
    X(void, glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2))                     \
    X(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3))         \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value))                   \
    X(void, glUseProgram, (GLuint program))                                                        \
    X(void, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized,   \
                                    GLsizei stride, const void* pointer))                          \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// Functions that a driver may lack: their pointers stay null and loading still succeeds.
// Callers test the pointer (and the extension) before use.
#define FXGL_OPTIONAL_FUNCTIONS(X)                                                                  \
    X(const GLubyte*, glGetStringi, (GLenum name, GLuint index))                                   \
    X(void, glMaxShaderCompilerThreadsKHR, (GLuint count))                                         \
    X(void, glMaxShaderCompilerThreadsARB, (GLuint count))

// Turns a list entry into a pointer type and an extern declaration: glFlush yields PFN_fx_glFlush
// and fx_glFlush. The parentheses around the parameter list keep its commas inside one macro
// argument. Because ret and params are pasted in as written, the types above must already be
// declared. Extern reserves no storage, so each pointer used needs one definition elsewhere with
// this same type.
#define FXGL_DECLARE_POINTER(ret, name, params)                                                    \
    typedef ret(FXGL_APIENTRY* PFN_fx_##name) params;                                              \
    extern PFN_fx_##name fx_##name;
// Expanded at global scope, outside namespace platform, so the call macros below work from any
// namespace. The semicolons come from the declaring macro, which is why none follow here.
FXGL_FUNCTIONS(FXGL_DECLARE_POINTER)
FXGL_OPTIONAL_FUNCTIONS(FXGL_DECLARE_POINTER)
#undef FXGL_DECLARE_POINTER

// Calls by their GL names go through the loaded pointers.
#define glActiveTexture fx_glActiveTexture
#define glAttachShader fx_glAttachShader
#define glBeginQuery fx_glBeginQuery
#define glBindAttribLocation fx_glBindAttribLocation
#define glBindBuffer fx_glBindBuffer
#define glBindBufferBase fx_glBindBufferBase
#define glBindFramebuffer fx_glBindFramebuffer
#define glBindTexture fx_glBindTexture
#define glBindVertexArray fx_glBindVertexArray
#define glBeginTransformFeedback fx_glBeginTransformFeedback
#define glBlendEquationSeparate fx_glBlendEquationSeparate
#define glBlendFunc fx_glBlendFunc
#define glBlendFuncSeparate fx_glBlendFuncSeparate
#define glBlitFramebuffer fx_glBlitFramebuffer
#define glBufferData fx_glBufferData
#define glCheckFramebufferStatus fx_glCheckFramebufferStatus
#define glClear fx_glClear
#define glClearBufferfv fx_glClearBufferfv
#define glClearColor fx_glClearColor
#define glColorMask fx_glColorMask
#define glColorMaski fx_glColorMaski
#define glCompileShader fx_glCompileShader
#define glCreateProgram fx_glCreateProgram
#define glCreateShader fx_glCreateShader
#define glDeleteBuffers fx_glDeleteBuffers
#define glDeleteFramebuffers fx_glDeleteFramebuffers
#define glDeleteProgram fx_glDeleteProgram
#define glDeleteQueries fx_glDeleteQueries
#define glDeleteShader fx_glDeleteShader
#define glDeleteTextures fx_glDeleteTextures
#define glDeleteVertexArrays fx_glDeleteVertexArrays
#define glDepthFunc fx_glDepthFunc
#define glDepthMask fx_glDepthMask
#define glDetachShader fx_glDetachShader
#define glDisable fx_glDisable
#define glDisablei fx_glDisablei
#define glDisableVertexAttribArray fx_glDisableVertexAttribArray
#define glDrawArrays fx_glDrawArrays
#define glDrawBuffers fx_glDrawBuffers
#define glEnable fx_glEnable
#define glEnablei fx_glEnablei
#define glEnableVertexAttribArray fx_glEnableVertexAttribArray
#define glEndQuery fx_glEndQuery
#define glEndTransformFeedback fx_glEndTransformFeedback
#define glFinish fx_glFinish
#define glFlush fx_glFlush
#define glFramebufferTexture2D fx_glFramebufferTexture2D
#define glGenBuffers fx_glGenBuffers
#define glGenFramebuffers fx_glGenFramebuffers
#define glGenQueries fx_glGenQueries
#define glGenTextures fx_glGenTextures
#define glGenVertexArrays fx_glGenVertexArrays
#define glGetBooleanv fx_glGetBooleanv
#define glGetBooleani_v fx_glGetBooleani_v
#define glGetError fx_glGetError
#define glGetFloatv fx_glGetFloatv
#define glGetIntegerv fx_glGetIntegerv
#define glGetIntegeri_v fx_glGetIntegeri_v
#define glGetActiveUniform fx_glGetActiveUniform
#define glGetProgramInfoLog fx_glGetProgramInfoLog
#define glGetProgramiv fx_glGetProgramiv
#define glGetQueryObjectiv fx_glGetQueryObjectiv
#define glGetQueryObjectui64v fx_glGetQueryObjectui64v
#define glGetShaderInfoLog fx_glGetShaderInfoLog
#define glGetShaderiv fx_glGetShaderiv
#define glGetString fx_glGetString
#define glGetStringi fx_glGetStringi
#define glGetTexImage fx_glGetTexImage
#define glGetTexLevelParameteriv fx_glGetTexLevelParameteriv
#define glGetTexParameteriv fx_glGetTexParameteriv
#define glGetUniformLocation fx_glGetUniformLocation
#define glIsBuffer fx_glIsBuffer
#define glIsEnabled fx_glIsEnabled
#define glIsEnabledi fx_glIsEnabledi
#define glIsFramebuffer fx_glIsFramebuffer
#define glIsProgram fx_glIsProgram
#define glIsQuery fx_glIsQuery
#define glIsShader fx_glIsShader
#define glIsTexture fx_glIsTexture
#define glIsVertexArray fx_glIsVertexArray
#define glLinkProgram fx_glLinkProgram
#define glMaxShaderCompilerThreadsKHR fx_glMaxShaderCompilerThreadsKHR
#define glMaxShaderCompilerThreadsARB fx_glMaxShaderCompilerThreadsARB
#define glPixelStorei fx_glPixelStorei
#define glQueryCounter fx_glQueryCounter
#define glReadPixels fx_glReadPixels
#define glScissor fx_glScissor
#define glShaderSource fx_glShaderSource
#define glStencilFunc fx_glStencilFunc
#define glTexImage2D fx_glTexImage2D
#define glTexParameteri fx_glTexParameteri
#define glTexSubImage2D fx_glTexSubImage2D
#define glTransformFeedbackVaryings fx_glTransformFeedbackVaryings
#define glUniform1f fx_glUniform1f
#define glUniform1fv fx_glUniform1fv
#define glUniform1i fx_glUniform1i
#define glUniform2f fx_glUniform2f
#define glUniform3f fx_glUniform3f
#define glUniform4f fx_glUniform4f
#define glUniform4fv fx_glUniform4fv
#define glUseProgram fx_glUseProgram
#define glVertexAttribPointer fx_glVertexAttribPointer
#define glViewport fx_glViewport

namespace platform {

// Fills every pointer above from the API that owns the current context. Needs a current
// context on some platforms (WGL hands out pointers only then). Safe to call repeatedly;
// answers true when every function was found.
bool LoadGLFunctions();

// True once LoadGLFunctions has succeeded in this process.
bool GLFunctionsLoaded();

// An identity of the GL context current on this thread (null when there is none). Used
// only as a key: program cache entries and shared targets never cross contexts.
const void* CurrentGLContext();

}  // namespace platform
