// GL fault injection for test programs: makes the n-th call of one kind of GL call fail
// the way a driver fails it. Only test programs compile this in (their own copy of the GL
// loader is built with FX_GL_FAULT_INJECTION); the plugin binary never contains it.
#pragma once

namespace platform {

enum class GLFault {
    FramebufferIncomplete,  // glCheckFramebufferStatus answers GL_FRAMEBUFFER_UNSUPPORTED
    TextureOutOfMemory,     // glTexImage2D makes no storage and raises GL_OUT_OF_MEMORY
    ShaderCompile,          // glCompileShader compiles a shader that does not compile
    ProgramLink,            // glLinkProgram links a program that does not link
    DrawRejected,           // glDrawArrays draws nothing and raises GL_INVALID_OPERATION
};
constexpr int kGLFaultKinds = 5;

// Starts counting calls of every kind from zero; the n-th call (1-based) of `kind` from
// now fails, and only that one. n = 0 disarms.
void FailNthGLCall(GLFault kind, int n);
// Calls of `kind` since the last FailNthGLCall.
int GLCallCount(GLFault kind);
// True once the armed failure has happened.
bool GLFaultFired();

// Called by the loader after it has loaded the real functions: puts the injecting
// wrappers in front of them.
void InterposeGLFaults();

const char* GLFaultName(GLFault kind);

}  // namespace platform
