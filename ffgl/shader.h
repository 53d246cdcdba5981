// A GL program held by one owner, compiled through the program cache.
//
// The object never touches GL in its constructor or destructor: FreeGLResources releases
// the program explicitly, as the plugin's GL lifecycle demands. Uniform locations are
// looked up once per name and kept until the program is freed.
#pragma once

#include "ffgl/program_cache.h"
#include "platform/gl_api.h"

#include <string>
#include <utility>
#include <vector>

namespace ffglex {

class FFGLShader {
public:
    FFGLShader() = default;
    ~FFGLShader() = default;
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;

    // Compiles (or takes from the cache) a program for the current context. A program the
    // object already holds is freed first. False on failure; the object is then empty.
    bool Compile(const std::string& vertexText, const std::string& fragmentText);
    bool Compile(const ProgramSources& sources);

    // Starts a program that the caller can do without until it is built: with the driver's
    // parallel compilation it may still be compiling on return (see Build). Without the
    // extension this is Compile. False when nothing could be started.
    bool StartCompile(const std::string& vertexText, const std::string& fragmentText);
    bool StartCompile(const ProgramSources& sources);

    // Where a started program stands, never waiting on the driver (unless a
    // ScopedWaitForPrograms on this thread asks for it). A program that failed
    // is freed here (the object is then empty and answers kFailed once; afterwards an
    // empty object answers kFailed too). Compile's programs answer kReady.
    BuildState Build();
    bool IsPending() const { return pending_; }

    // Built and usable: a program that is still compiling is not ready.
    bool IsReady() const { return program_ != 0 && !pending_; }
    GLuint GetGLID() const { return program_; }

    // Releases the program through the cache and forgets the cached uniform locations.
    void FreeGLResources();

    // Location of a uniform of the program, −1 when it has none of that name.
    GLint FindUniform(const char* name);

    // Setters on the bound program; unknown names are ignored.
    void Set(const char* name, float v);
    void Set(const char* name, float x, float y);
    void Set(const char* name, float x, float y, float z);
    void Set(const char* name, float x, float y, float z, float w);
    void Set(const char* name, int v);

private:
    GLuint program_ = 0;
    bool pending_ = false;
    std::vector<std::pair<std::string, GLint>> locations_;
};

}  // namespace ffglex
