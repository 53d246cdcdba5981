/* The GL of a Mac as far as the plugin's own checks can tell, on Mesa: loaded with
 * LD_PRELOAD by scripts/test-maclike.sh, this library hides GL_KHR_parallel_shader_compile
 * and GL_ARB_parallel_shader_compile from the extension list (glGetStringi(GL_EXTENSIONS, i)
 * and glGetIntegerv(GL_NUM_EXTENSIONS)) and withholds glMaxShaderCompilerThreadsKHR and
 * glMaxShaderCompilerThreadsARB from every way the plugin looks a function up
 * (platform/gl_proc_lookup_posix.cpp: eglGetProcAddress, glXGetProcAddress(ARB), and dlsym,
 * which finds this library's glGetStringi and glGetIntegerv first). Mesa refuses to switch
 * these extensions off by MESA_EXTENSION_OVERRIDE; the version override
 * (MESA_GL_VERSION_OVERRIDE=4.1FC, MESA_GLSL_VERSION_OVERRIDE=410) does the rest.
 *
 * Nothing in the plugin is told: its own extension check finds no parallel compilation,
 * and it takes the synchronous path, as on macOS, whose newest context is 4.1 core
 * without these extensions. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

typedef unsigned int GLenum;
typedef int GLint;
typedef unsigned int GLuint;
typedef unsigned char GLubyte;
typedef void (*Proc)(void);

#define GL_EXTENSIONS 0x1F03
#define GL_NUM_EXTENSIONS 0x821D

#define EXPORT __attribute__((visibility("default")))

static const char* const kHiddenExtensions[] = {"GL_KHR_parallel_shader_compile", "GL_ARB_parallel_shader_compile"};
static const char* const kWithheldFunctions[] = {"glMaxShaderCompilerThreadsKHR", "glMaxShaderCompilerThreadsARB"};

typedef Proc (*GetProcFn)(const char*);
typedef const GLubyte* (*GetStringiFn)(GLenum, GLuint);
typedef void (*GetIntegervFn)(GLenum, GLint*);

static int Withheld(const char* name) {
    size_t i;
    if (!name) return 0;
    for (i = 0; i < sizeof kWithheldFunctions / sizeof kWithheldFunctions[0]; ++i)
        if (strcmp(name, kWithheldFunctions[i]) == 0) return 1;
    return 0;
}

static int Hidden(const GLubyte* name) {
    size_t i;
    if (!name) return 0;
    for (i = 0; i < sizeof kHiddenExtensions / sizeof kHiddenExtensions[0]; ++i)
        if (strcmp((const char*)name, kHiddenExtensions[i]) == 0) return 1;
    return 0;
}

typedef void* (*DlsymFn)(void*, const char*);

/* The C library's dlsym, which this library replaces (see dlsym below). */
static DlsymFn RealDlsym(void) {
    static DlsymFn f;
    if (!f) f = (DlsymFn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (!f) f = (DlsymFn)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    return f;
}

/* The real functions, from the next library that has them. */
static Proc NextSymbol(const char* name) {
    DlsymFn real = RealDlsym();
    return real ? (Proc)real(RTLD_NEXT, name) : NULL;
}

static Proc RealProc(const char* name) {
    static GetProcFn eglProc;
    static GetProcFn glxProc;
    Proc p = NULL;
    if (!eglProc) eglProc = (GetProcFn)NextSymbol("eglGetProcAddress");
    if (!glxProc) glxProc = (GetProcFn)NextSymbol("glXGetProcAddressARB");
    if (eglProc) p = eglProc(name);
    if (!p && glxProc) p = glxProc(name);
    if (!p) p = NextSymbol(name);
    return p;
}

static GetStringiFn RealGetStringi(void) {
    static GetStringiFn f;
    if (!f) f = (GetStringiFn)RealProc("glGetStringi");
    return f;
}

static GetIntegervFn RealGetIntegerv(void) {
    static GetIntegervFn f;
    if (!f) f = (GetIntegervFn)RealProc("glGetIntegerv");
    return f;
}

static GLint RealExtensionCount(void) {
    GLint n = 0;
    GetIntegervFn getIntegerv = RealGetIntegerv();
    if (getIntegerv) getIntegerv(GL_NUM_EXTENSIONS, &n);
    return n;
}

EXPORT const GLubyte* glGetStringi(GLenum name, GLuint index) {
    GetStringiFn real = RealGetStringi();
    GLint n, i;
    GLuint seen = 0;
    if (!real) return NULL;
    if (name != GL_EXTENSIONS) return real(name, index);
    /* The index-th extension of the list without the hidden ones. */
    n = RealExtensionCount();
    for (i = 0; i < n; ++i) {
        const GLubyte* e = real(GL_EXTENSIONS, (GLuint)i);
        if (Hidden(e)) continue;
        if (seen == index) return e;
        ++seen;
    }
    return real(name, (GLuint)n); /* out of range: the driver's own error */
}

EXPORT void glGetIntegerv(GLenum name, GLint* data) {
    GetIntegervFn real = RealGetIntegerv();
    if (!real) return;
    real(name, data);
    if (name == GL_NUM_EXTENSIONS && data) {
        GetStringiFn getStringi = RealGetStringi();
        GLint n = *data, i, hidden = 0;
        for (i = 0; getStringi && i < n; ++i)
            if (Hidden(getStringi(GL_EXTENSIONS, (GLuint)i))) ++hidden;
        *data = n - hidden;
    }
}

static Proc Interposed(const char* name, Proc real) {
    if (Withheld(name)) return NULL;
    if (name && strcmp(name, "glGetStringi") == 0 && real) return (Proc)glGetStringi;
    if (name && strcmp(name, "glGetIntegerv") == 0 && real) return (Proc)glGetIntegerv;
    return real;
}

EXPORT Proc eglGetProcAddress(const char* name) {
    static GetProcFn real;
    if (!real) real = (GetProcFn)NextSymbol("eglGetProcAddress");
    return Interposed(name, real ? real(name) : NULL);
}

EXPORT Proc glXGetProcAddressARB(const GLubyte* name) {
    static GetProcFn real;
    if (!real) real = (GetProcFn)NextSymbol("glXGetProcAddressARB");
    return Interposed((const char*)name, real ? real((const char*)name) : NULL);
}

EXPORT Proc glXGetProcAddress(const GLubyte* name) {
    static GetProcFn real;
    if (!real) real = (GetProcFn)NextSymbol("glXGetProcAddress");
    return Interposed((const char*)name, real ? real((const char*)name) : NULL);
}

/* The plugin falls back to dlsym for functions that the proc lookups do not hand out, and
 * glvnd's libGL.so.1 exports both glMaxShaderCompilerThreads functions: they are withheld
 * there too. Every other name goes to the C library's dlsym (RTLD_NEXT is then resolved
 * from this library, first in the search order, rather than from the caller: no program
 * of this lane asks for it). */
EXPORT void* dlsym(void* handle, const char* name) {
    DlsymFn real = RealDlsym();
    if (Withheld(name) || !real) return NULL;
    return real(handle, name);
}

/* For scripts/test-maclike.sh: proof that this library is the one loaded. */
EXPORT const char* qori_maclike_gl_hidden(void) { return "GL_KHR_parallel_shader_compile GL_ARB_parallel_shader_compile"; }
