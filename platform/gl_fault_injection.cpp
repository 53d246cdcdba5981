#include "platform/gl_fault_injection.h"

#include "platform/gl_api.h"

namespace platform {
namespace {

struct RealFunctions {
    PFN_fx_glCheckFramebufferStatus checkFramebufferStatus = nullptr;
    PFN_fx_glTexImage2D texImage2D = nullptr;
    PFN_fx_glCompileShader compileShader = nullptr;
    PFN_fx_glLinkProgram linkProgram = nullptr;
    PFN_fx_glGetError getError = nullptr;
    PFN_fx_glShaderSource shaderSource = nullptr;
    PFN_fx_glCreateShader createShader = nullptr;
    PFN_fx_glAttachShader attachShader = nullptr;
    PFN_fx_glDetachShader detachShader = nullptr;
    PFN_fx_glDeleteShader deleteShader = nullptr;
    PFN_fx_glDrawArrays drawArrays = nullptr;
};

RealFunctions gReal;
int gCounts[kGLFaultKinds] = {};
GLFault gArmedKind = GLFault::FramebufferIncomplete;
int gArmedCall = 0;
bool gFired = false;
bool gOutOfMemoryPending = false;
bool gInvalidOperationPending = false;

// Counts the call and answers whether it is the one to fail.
bool Fails(GLFault kind) {
    const int n = ++gCounts[int(kind)];
    if (gArmedCall == 0 || kind != gArmedKind || n != gArmedCall) return false;
    gFired = true;
    return true;
}

GLenum FXGL_APIENTRY CheckFramebufferStatus(GLenum target) {
    const GLenum real = gReal.checkFramebufferStatus(target);
    return Fails(GLFault::FramebufferIncomplete) ? GLenum(0x8CDD) /* GL_FRAMEBUFFER_UNSUPPORTED */ : real;
}

// A failed allocation leaves the texture without storage, as a driver does, and raises
// GL_OUT_OF_MEMORY through glGetError below.
void FXGL_APIENTRY TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                              GLint border, GLenum format, GLenum type, const void* pixels) {
    if (Fails(GLFault::TextureOutOfMemory)) {
        gOutOfMemoryPending = true;
        return;
    }
    gReal.texImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

GLenum FXGL_APIENTRY GetError() {
    const GLenum real = gReal.getError();
    if (real != GL_NO_ERROR) return real;
    if (gOutOfMemoryPending) {
        gOutOfMemoryPending = false;
        return 0x0505;  // GL_OUT_OF_MEMORY
    }
    if (gInvalidOperationPending) {
        gInvalidOperationPending = false;
        return 0x0502;  // GL_INVALID_OPERATION
    }
    return GL_NO_ERROR;
}

// A draw the driver rejects, as it does one with a state it finds invalid: nothing is
// drawn, and GL_INVALID_OPERATION waits in the error queue.
void FXGL_APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (Fails(GLFault::DrawRejected)) {
        gInvalidOperationPending = true;
        return;
    }
    gReal.drawArrays(mode, first, count);
}

// The failing compile is a real one, of a text that does not compile, so the status and
// the information log are the driver's.
void FXGL_APIENTRY CompileShader(GLuint shader) {
    if (Fails(GLFault::ShaderCompile)) {
        const GLchar* broken = "#version 410 core\nvoid main() { injected compile failure }\n";
        gReal.shaderSource(shader, 1, &broken, nullptr);
    }
    gReal.compileShader(shader);
}

// The failing link is a real one too: a second fragment `main` makes the link fail; the
// extra shader is detached and deleted again, so no object is left behind.
void FXGL_APIENTRY LinkProgram(GLuint program) {
    if (!Fails(GLFault::ProgramLink)) {
        gReal.linkProgram(program);
        return;
    }
    const GLuint extra = gReal.createShader(GL_FRAGMENT_SHADER);
    const GLchar* text = "#version 410 core\nout vec4 injectedColour;\nvoid main() { injectedColour = vec4(1.0); }\n";
    gReal.shaderSource(extra, 1, &text, nullptr);
    gReal.compileShader(extra);
    gReal.attachShader(program, extra);
    gReal.linkProgram(program);
    gReal.detachShader(program, extra);
    gReal.deleteShader(extra);
}

}  // namespace

void FailNthGLCall(GLFault kind, int n) {
    for (int& c : gCounts) c = 0;
    gArmedKind = kind;
    gArmedCall = n;
    gFired = false;
}

int GLCallCount(GLFault kind) { return gCounts[int(kind)]; }

bool GLFaultFired() { return gFired; }

void InterposeGLFaults() {
    gReal.checkFramebufferStatus = fx_glCheckFramebufferStatus;
    gReal.texImage2D = fx_glTexImage2D;
    gReal.compileShader = fx_glCompileShader;
    gReal.linkProgram = fx_glLinkProgram;
    gReal.getError = fx_glGetError;
    gReal.shaderSource = fx_glShaderSource;
    gReal.createShader = fx_glCreateShader;
    gReal.attachShader = fx_glAttachShader;
    gReal.detachShader = fx_glDetachShader;
    gReal.deleteShader = fx_glDeleteShader;
    gReal.drawArrays = fx_glDrawArrays;
    fx_glCheckFramebufferStatus = &CheckFramebufferStatus;
    fx_glTexImage2D = &TexImage2D;
    fx_glCompileShader = &CompileShader;
    fx_glLinkProgram = &LinkProgram;
    fx_glGetError = &GetError;
    fx_glDrawArrays = &DrawArrays;
}

const char* GLFaultName(GLFault kind) {
    switch (kind) {
        case GLFault::FramebufferIncomplete: return "glCheckFramebufferStatus";
        case GLFault::TextureOutOfMemory: return "glTexImage2D";
        case GLFault::ShaderCompile: return "glCompileShader";
        case GLFault::ProgramLink: return "glLinkProgram";
        case GLFault::DrawRejected: return "glDrawArrays";
    }
    return "?";
}

}  // namespace platform
