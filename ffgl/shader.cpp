/*
 * Holds one reference to a cached program and sets its uniforms by name. Compile gives a usable
 * program or none, while after StartCompile the owner calls Build until it stops answering
 * kPending. Until then uniform lookups find nothing and the setters do nothing.
 */
#include "ffgl/shader.h"

#include <cstring>

namespace ffglex {

bool FFGLShader::Compile(const std::string& vertexText, const std::string& fragmentText) {
    ProgramSources sources;
    sources.vertex = vertexText;
    sources.fragment = fragmentText;
    return Compile(sources);
}

bool FFGLShader::Compile(const ProgramSources& sources) {
    // Released before acquiring: if this was the last reference, even identical sources are built
    // again.
    FreeGLResources();
    program_ = AcquireProgram(sources);
    return program_ != 0;
}

bool FFGLShader::StartCompile(const std::string& vertexText, const std::string& fragmentText) {
    ProgramSources sources;
    sources.vertex = vertexText;
    sources.fragment = fragmentText;
    return StartCompile(sources);
}

bool FFGLShader::StartCompile(const ProgramSources& sources) {
    FreeGLResources();
    program_ = AcquireProgramStarted(sources);
    // A start that returned 0 also answers kFailed, and a cached program that is already built is
    // ready at once.
    const BuildState state = ProgramBuild(program_);
    pending_ = state == BuildState::kPending;
    // A program that failed at once is no program.
    if (state == BuildState::kFailed) FreeGLResources();
    return program_ != 0;
}

BuildState FFGLShader::Build() {
    if (!program_) return BuildState::kFailed;
    if (!pending_) return BuildState::kReady;
    const BuildState state = ProgramBuild(program_);
    if (state == BuildState::kPending) return state;
    // From here Build answers without asking the registry.
    pending_ = false;
    if (state == BuildState::kFailed) FreeGLResources();
    return state;
}

void FFGLShader::FreeGLResources() {
    if (program_) ReleaseProgram(program_);
    program_ = 0;
    pending_ = false;
    locations_.clear();
}

GLint FFGLShader::FindUniform(const char* name) {
    // A pending program is not queried, and the −1 is not stored, so the name is looked up
    // properly once the build is done.
    if (!program_ || pending_ || !name) return -1;
    for (const auto& entry : locations_)
        if (std::strcmp(entry.first.c_str(), name) == 0) return entry.second;
    GLint location = glGetUniformLocation(program_, name);
    // A missing name is stored too, as −1, so GL is asked about it only once.
    locations_.emplace_back(name, location);
    return location;
}

void FFGLShader::Set(const char* name, float v) {
    GLint l = FindUniform(name);
    // Location 0 is valid; only −1 means the uniform is absent.
    if (l >= 0) glUniform1f(l, v);
}
void FFGLShader::Set(const char* name, float x, float y) {
    GLint l = FindUniform(name);
    if (l >= 0) glUniform2f(l, x, y);
}
void FFGLShader::Set(const char* name, float x, float y, float z) {
    GLint l = FindUniform(name);
    if (l >= 0) glUniform3f(l, x, y, z);
}
void FFGLShader::Set(const char* name, float x, float y, float z, float w) {
    GLint l = FindUniform(name);
    if (l >= 0) glUniform4f(l, x, y, z, w);
}
void FFGLShader::Set(const char* name, int v) {
    GLint l = FindUniform(name);
    if (l >= 0) glUniform1i(l, v);
}

}  // namespace ffglex
